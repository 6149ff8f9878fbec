#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <sys/types.h>
#include <utility>
#include <vector>

// Watches one file or folder for a path trigger, by its path rather than by what stands there
// now: the folders above it are watched too, so that the watched folder renamed away, another
// one renamed into its place, or a folder above it renamed, counts as a change and the watch
// moves to whatever then stands at the path. Changes are gathered for `debounceMs` after the
// last one, but never longer than `longestGatherMs` after the first, then told once. A path
// that does not exist is waited for; its appearing counts as a change.
class PathTriggerWatch : public QObject {
    Q_OBJECT
public:
    explicit PathTriggerWatch(const QString& path, int debounceMs = 1000,
                              int longestGatherMs = 10000, QObject* parent = nullptr);

    QString path() const { return target; }
    // The paths watched now: the target when it exists, and the existing folders above it.
    QStringList watchedPaths() const;

signals:
    void changed(const QString& path);

private:
    using Identity = std::pair<dev_t, ino_t>; // (0, 0): nothing there
    static Identity identityOf(const QString& path);
    // The paths to watch now, with what stands at each.
    std::vector<std::pair<QString, Identity>> chain() const;
    void arm();
    void noticed(const QString& path);

    const QString target;
    const int debounceMs;
    const int longestGatherMs;
    QFileSystemWatcher watcher;
    QTimer debounce;
    QElapsedTimer sinceFirstChange;
    std::vector<std::pair<QString, Identity>> armed;
};
