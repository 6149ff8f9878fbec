/*
 * Picks the keymap and hot-key back-ends by whether X11Session gives a connection, and words the
 * reason when hot keys cannot work.
 */
#include "HotKeyPlatform.h"

#include "UnavailableHotKeyBackend.h"
#include "X11HotKeyBackend.h"
#include "X11KeymapBackend.h"
#include "X11Session.h"
#include "XkbRulesKeymapBackend.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

// Called only when X11Session gave no connection, so "xcb" here means that the connection is
// missing. The application check comes first because the platform name needs a QGuiApplication.
QString noHotKeysReason() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return QStringLiteral("there is no graphical session");
    }
    const QString platform = QGuiApplication::platformName();
    // A prefix test, so a name such as "wayland-egl" matches too.
    if (platform.startsWith(QLatin1String("wayland"))) {
        return QStringLiteral("this Wayland session offers applications no global hot keys "
                              "(hot keys work in an X11 session, or under XWayland with "
                              "QT_QPA_PLATFORM=xcb while one of its windows has the focus)");
    }
    if (platform == QLatin1String("xcb")) {
        return QStringLiteral("there is no X11 connection");
    }
    return QStringLiteral("the display platform \u201C%1\u201D has no global hot keys; an X11 "
                          "display is needed")
        .arg(platform);
}

} // namespace

namespace HotKeyPlatform {

std::shared_ptr<KeymapBackend> makeKeymapBackend() {
    if (auto* connection = X11Session::connection()) {
        auto backend = std::make_shared<X11KeymapBackend>(connection);
        // A connection alone is not enough: an X11 keymap that is not valid falls through to the
        // one made from the keyboard rules.
        if (backend->isValid()) {
            return backend;
        }
    }
    return std::make_shared<XkbRulesKeymapBackend>();
}

std::shared_ptr<HotKeyBackend> makeHotKeyBackend() {
    if (auto* connection = X11Session::connection()) {
        return std::make_shared<X11HotKeyBackend>(connection);
    }
    // The caller gets an object here too, and HotKeyManager logs its reason.
    return std::make_shared<UnavailableHotKeyBackend>(noHotKeysReason());
}

} // namespace HotKeyPlatform
