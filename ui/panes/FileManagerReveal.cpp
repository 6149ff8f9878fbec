/*
 * Asks the desktop's file manager over D-Bus to select a file, and falls back to opening the
 * folder that holds it. reveal() goes straight to openFolder() without a session bus; otherwise
 * the reply handler goes there when the call ends in an error.
 */
#include "FileManagerReveal.h"

#include "AppLogger.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

void openFolder(const QString& path, const std::function<void(const QString&)>& failed) {
    // absolutePath() drops the last component: for /home/a/b.txt the folder opened is /home/a.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
        AppLogger::error(QStringLiteral("unable to show ") + path);
        if (failed) {
            failed(QCoreApplication::translate(
                       "FileManagerReveal",
                       "No file manager or folder viewer could be started to show %1.")
                       .arg(path));
        }
    }
}

} // namespace

void FileManagerReveal::reveal(const QString& path,
                               const std::function<void(const QString&)>& failed) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // On this path `failed` can run before reveal() returns.
        openFolder(path, failed);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // The watcher has no parent, so the handler must delete it. No reply within 10000 ms counts as
    // an error and so also opens the folder.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [path, failed](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         if (finished->isError()) {
                             AppLogger::debug(QStringLiteral("FileManager1.ShowItems failed: ") +
                                              finished->error().message());
                             openFolder(path, failed);
                         }
                     });
}
