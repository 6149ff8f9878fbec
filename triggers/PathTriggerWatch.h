#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// Watches one file or folder for a path trigger. Changes are gathered for `debounceMs` after the
// last one, then told once with the path that changed last. A path that does not exist is
// waited for through the nearest folder above it that does; its appearing counts as a change.
class PathTriggerWatch : public QObject {
    Q_OBJECT
public:
    explicit PathTriggerWatch(const QString& path, int debounceMs = 1000,
                              QObject* parent = nullptr);

    QString path() const { return target; }
    // The path watched now: the target itself, or the folder it is waited for in.
    QString watchedPath() const;

signals:
    void changed(const QString& path);

private:
    void arm();
    void noticed(const QString& path);

    const QString target;
    QFileSystemWatcher watcher;
    QTimer debounce;
    QString lastChanged;
    bool targetExisted = false;
};
