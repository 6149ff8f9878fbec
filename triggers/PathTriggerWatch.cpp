#include "PathTriggerWatch.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>

PathTriggerWatch::PathTriggerWatch(const QString& path, int debounce, int longestGather,
                                   QObject* parent)
    : QObject(parent), target(QDir::cleanPath(path)), debounceMs(debounce),
      longestGatherMs(std::max(debounce, longestGather)) {
    this->debounce.setSingleShot(true);
    connect(&this->debounce, &QTimer::timeout, this, [this] {
        sinceFirstChange.invalidate();
        emit changed(target);
    });
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &PathTriggerWatch::noticed);
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, &PathTriggerWatch::noticed);
    arm();
}

QStringList PathTriggerWatch::watchedPaths() const {
    return watcher.files() + watcher.directories();
}

PathTriggerWatch::Identity PathTriggerWatch::identityOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return {0, 0};
    }
    return {info.st_dev, info.st_ino};
}

std::vector<std::pair<QString, PathTriggerWatch::Identity>> PathTriggerWatch::chain() const {
    std::vector<std::pair<QString, Identity>> paths;
    if (const Identity identity = identityOf(target); identity != Identity{0, 0}) {
        paths.emplace_back(target, identity);
    }
    // The folders above: a rename of any of them changes what the path names. The root
    // folder itself cannot be renamed.
    for (QString folder = QFileInfo(target).path(); folder != QFileInfo(folder).path();
         folder = QFileInfo(folder).path()) {
        if (const Identity identity = identityOf(folder); identity != Identity{0, 0}) {
            paths.emplace_back(folder, identity);
        }
    }
    return paths;
}

void PathTriggerWatch::arm() {
    // Watched again by path: a watch sticks to what it was put on, which may have moved.
    const QStringList old = watchedPaths();
    if (!old.isEmpty()) {
        watcher.removePaths(old);
    }
    armed = chain();
    QStringList paths;
    for (const auto& item : armed) {
        paths << item.first;
    }
    if (!paths.isEmpty()) {
        watcher.addPaths(paths);
    }
}

void PathTriggerWatch::noticed(const QString& path) {
    const bool fromTarget = path == target;
    const auto now = chain();
    const bool moved = now != armed;
    if (moved) {
        arm();
    } else if (!fromTarget) {
        return; // something else changed in a folder above the path
    }
    if (!debounce.isActive() || !sinceFirstChange.isValid()) {
        sinceFirstChange.start();
    }
    // Quiet for a moment, but not put off for ever by changes that keep coming.
    const qint64 left = longestGatherMs - sinceFirstChange.elapsed();
    debounce.start(int(std::clamp<qint64>(left, 0, debounceMs)));
}
