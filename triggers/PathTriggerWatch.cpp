#include "PathTriggerWatch.h"

#include <QDir>
#include <QFileInfo>

PathTriggerWatch::PathTriggerWatch(const QString& path, int debounceMs, QObject* parent)
    : QObject(parent), target(QDir::cleanPath(path)) {
    debounce.setSingleShot(true);
    debounce.setInterval(debounceMs);
    connect(&debounce, &QTimer::timeout, this, [this] { emit changed(lastChanged); });
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &PathTriggerWatch::noticed);
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, &PathTriggerWatch::noticed);
    arm();
}

QString PathTriggerWatch::watchedPath() const {
    const QStringList watched = watcher.files() + watcher.directories();
    return watched.isEmpty() ? QString() : watched.first();
}

void PathTriggerWatch::arm() {
    const QStringList old = watcher.files() + watcher.directories();
    if (!old.isEmpty()) {
        watcher.removePaths(old);
    }
    QFileInfo info(target);
    targetExisted = info.exists();
    QString candidate = target;
    // A file replaced by a rename is a new file: watched again by its path.
    while (!QFileInfo::exists(candidate) || !watcher.addPath(candidate)) {
        const QString parent = QFileInfo(candidate).path();
        if (parent == candidate) {
            return;
        }
        candidate = parent;
    }
}

void PathTriggerWatch::noticed(const QString& path) {
    const bool wasThere = targetExisted;
    const bool watchingTarget = watchedPath() == target;
    arm();
    if (!watchingTarget && !targetExisted && !wasThere) {
        return; // something else changed in a folder above the path
    }
    lastChanged = watchingTarget || targetExisted ? target : path;
    debounce.start();
}
