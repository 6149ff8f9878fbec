/*
 * Binds F1 in a window to opening the user guide, and turns a missing guide or a viewer that will
 * not start into a logged error plus a sentence for that window.
 */
#include "GuideKey.h"

#include "AppLogger.h"
#include "UserGuide.h"

#include <QDesktopServices>
#include <QShortcut>
#include <QUrl>
#include <QWidget>

GuideKey::GuideKey(QWidget* window, Tell tell) : QObject(window) {
    key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setObjectName(QStringLiteral("userGuideShortcut"));
    key->setContext(Qt::WindowShortcut);
    // The callback moves into the connection, which lasts as long as this object; the window owns
    // both it and the shortcut.
    connect(key, &QShortcut::activated, this, [tell = std::move(tell)] { openGuide(tell); });
}

bool GuideKey::openGuide(const Tell& tell) {
    const auto path = UserGuide::location();
    if (!path) {
        AppLogger::error(QStringLiteral("no user guide in ") +
                         UserGuide::candidates().join(QStringLiteral(", ")));
        tell(UserGuide::missingMessage());
        return false;
    }
    // Started detached (xdg-open): nothing here waits for the viewer.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(*path))) {
        AppLogger::error(QStringLiteral("unable to show ") + *path);
        tell(UserGuide::unopenedMessage(*path));
        return false;
    }
    return true;
}
