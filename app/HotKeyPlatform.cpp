/*
 * Chooses the hot key and keymap back-ends for the running session and builds them. The hot key
 * choice gathers three facts (a Wayland session or not, the X11 connection, the portal's version)
 * and leaves the decision to GlobalHotKeysAvailability::choose. The outcome is noted there before
 * the back-end is returned. When nothing fits, a sentence explaining why is composed and travels
 * with an UnavailableHotKeyBackend, so callers get an object in every case.
 */
#include "HotKeyPlatform.h"

#include "AppLogger.h"
#include "GlobalHotKeysAvailability.h"
#include "GlobalHotKeysNotifier.h"
#include "HotKeyDescriptions.h"
#include "PortalHotKeyBackend.h"
#include "UnavailableHotKeyBackend.h"
#include "X11HotKeyBackend.h"
#include "X11KeymapBackend.h"
#include "X11Session.h"
#include "XkbRulesKeymapBackend.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>

namespace {

QString noHotKeysReason() {
    // The cast yields null both without an application object and with a plain QCoreApplication,
    // as in a command-line tool. It comes first because a platform name means something only with
    // a QGuiApplication.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return QStringLiteral("there is no graphical session");
    }
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        return QStringLiteral("there is no X11 connection");
    }
    return QStringLiteral("the display platform \u201C%1\u201D has no global hot keys; an X11 "
                          "display is needed")
        .arg(platform);
}

// Why a Wayland session has no hot keys; the record names the interface that was looked for,
// so that the user (or whoever reads the log) knows what the desktop lacks.
QString noPortalReason(bool hasBus, std::optional<std::uint32_t> version) {
    const QString interface = QString::fromLatin1(PortalHotKeyBackend::interfaceName);
    QString why;
    // The bus is tested before the version: without a bus the portal was never asked, so an empty
    // version would wrongly read as a portal that lacks the interface.
    if (!hasBus) {
        why = QStringLiteral("there is no session bus to reach the desktop portal (%1)")
                  .arg(interface);
    } else if (version) {
        why = QStringLiteral("the desktop portal's %1 has version %2, which binds no shortcuts")
                  .arg(interface)
                  .arg(*version);
    } else {
        why = QStringLiteral("this Wayland desktop's portal does not offer %1").arg(interface);
    }
    return why + QStringLiteral("; bind \u201Ctarnwick run NAME\u201D in the desktop's keyboard "
                                "shortcut settings instead");
}

} // namespace

namespace HotKeyPlatform {

std::shared_ptr<PortalHotKeyBackend> makePortalBackend() {
    auto backend = std::make_shared<PortalHotKeyBackend>();
    // The desktop shows each shortcut under its script's name.
    backend->setDescriber([](HotKeyBackend::HotKeyID id) {
        // The lookup runs each time the describer is called, not once here. An id without a
        // description yields an empty ShortcutInfo.
        const auto description = describeHotKey(id.id);
        return description ? PortalHotKeyBackend::ShortcutInfo{description->identifier,
                                                               description->description,
                                                               description->keyText}
                           : PortalHotKeyBackend::ShortcutInfo{};
    });
    // All three portal signals end in the same `changed`, so listeners of the notifier need not
    // know which back-end is in use. Qt drops these connections when the back-end is destroyed.
    auto& notifier = GlobalHotKeysNotifier::shared();
    QObject::connect(backend.get(), &PortalHotKeyBackend::shortcutsBound, &notifier,
                     &GlobalHotKeysNotifier::changed);
    QObject::connect(backend.get(), &PortalHotKeyBackend::sessionClosed, &notifier,
                     &GlobalHotKeysNotifier::changed);
    QObject::connect(backend.get(), &PortalHotKeyBackend::shortcutsChanged, &notifier,
                     &GlobalHotKeysNotifier::changed);
    return backend;
}

std::shared_ptr<KeymapBackend> makeKeymapBackend() {
    if (auto* connection = X11Session::connection()) {
        // A connection alone is not enough: the X11 back-end must also report itself valid,
        // otherwise it is discarded here and the compiled keymap takes its place.
        auto backend = std::make_shared<X11KeymapBackend>(connection);
        if (backend->isValid()) {
            return backend;
        }
    }
    return std::make_shared<XkbRulesKeymapBackend>();
}

std::shared_ptr<HotKeyBackend> makeHotKeyBackend() {
    using GlobalHotKeysAvailability::Facility;
    const bool wayland = GlobalHotKeysAvailability::waylandSessionFromEnvironment();
    auto* connection = X11Session::connection();
    // The portal is asked only in a Wayland session, and only with an event loop to deliver
    // its answers.
    const bool hasBus = QCoreApplication::instance() && QDBusConnection::sessionBus().isConnected();
    // Stays empty outside Wayland or without a bus, which is how `choose` learns that the portal
    // was not asked.
    std::optional<std::uint32_t> portalVersion;
    if (wayland && hasBus) {
        portalVersion = PortalHotKeyBackend::portalVersion(QDBusConnection::sessionBus());
    }
    const Facility chosen =
        GlobalHotKeysAvailability::choose(wayland, connection != nullptr, portalVersion);
    switch (chosen) {
    case Facility::x11:
        GlobalHotKeysAvailability::noteFacility(chosen, wayland);
        return std::make_shared<X11HotKeyBackend>(connection);
    case Facility::desktopPortal:
        AppLogger::info(QStringLiteral("global hot keys through the desktop portal (%1 version %2)")
                            .arg(QString::fromLatin1(PortalHotKeyBackend::interfaceName))
                            .arg(*portalVersion));
        GlobalHotKeysAvailability::noteFacility(chosen, wayland);
        return makePortalBackend();
    // An undecided answer is handled like none: both leave the switch and are noted below as
    // Facility::none with a reason.
    case Facility::undecided:
    case Facility::none:
        break;
    }
    // The same text goes to the availability record and to the back-end, so the two cannot give
    // different explanations.
    const QString reason = wayland ? noPortalReason(hasBus, portalVersion) : noHotKeysReason();
    GlobalHotKeysAvailability::noteFacility(Facility::none, wayland, reason);
    return std::make_shared<UnavailableHotKeyBackend>(reason);
}

} // namespace HotKeyPlatform
