/*
 * Turns file-system events around one path into a notification, posted only when the file's
 * existence or bytes differ from the last look. Events start a short timer; when it fires, the
 * watch list is rebuilt and the file is compared with the remembered state. The constructor
 * records the starting state, so an entry that is already there is not reported as a change.
 */
#include "AutostartWatcher.h"

#include "FileIO.h"
#include "NotificationCenter.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Without blocking: a FIFO in the entry's place must not freeze the settings window.
QByteArray readEntry(const QString& path) {
    return FileIO::readWholeFile(path, nullptr, 1 << 20).value_or(QByteArray());
}

} // namespace

AutostartWatcher::AutostartWatcher(const QString& entryPath, const QString& notificationName,
                                   QObject* parent)
    : QObject(parent), path(entryPath), notification(notificationName) {
    coalesce.setSingleShot(true);
    coalesce.setInterval(50);
    connect(&coalesce, &QTimer::timeout, this, &AutostartWatcher::somethingChanged);
    // Each event restarts the 50 ms: events at 0, 30 and 60 ms lead to one check at about 110 ms.
    connect(&watcher, &QFileSystemWatcher::fileChanged, &coalesce, qOverload<>(&QTimer::start));
    connect(&watcher, &QFileSystemWatcher::directoryChanged, &coalesce,
            qOverload<>(&QTimer::start));
    lastExists = QFileInfo::exists(path);
    lastContents = readEntry(path);
    rewatch();
}

QStringList AutostartWatcher::watchedPaths() const {
    return watcher.files() + watcher.directories();
}

void AutostartWatcher::rewatch() {
    QStringList wanted;
    if (QFileInfo::exists(path)) {
        wanted << path;
    }
    // The entry's folder, or the nearest parent that exists.
    QString folder = QFileInfo(path).absolutePath();
    // Climbs until a folder exists: with ~/.config/autostart missing, ~/.config is watched. The
    // root is its own parent, which ends the loop.
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder) {
            break;
        }
        folder = parent;
    }
    if (QFileInfo(folder).isDir()) {
        wanted << folder;
    }
    const QStringList current = watchedPaths();
    for (const QString& p : current) {
        if (!wanted.contains(p)) {
            watcher.removePath(p);
        }
    }
    for (const QString& p : wanted) {
        if (!current.contains(p)) {
            watcher.addPath(p);
        }
    }
}

void AutostartWatcher::somethingChanged() {
    // QFileSystemWatcher drops a file that was removed or replaced by renaming, so the path is
    // added again before the file is read.
    rewatch();
    const bool exists = QFileInfo::exists(path);
    const QByteArray contents = readEntry(path);
    // Other files of the folder come and go too; only our entry matters.
    if (exists == lastExists && contents == lastContents) {
        return;
    }
    lastExists = exists;
    lastContents = contents;
    NotificationCenter::distributedCenter().post(notification);
}
