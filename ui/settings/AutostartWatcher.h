#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// Watches the application's autostart entry on disk and posts the login-items change on the
// distributed notification centre whenever it appears, disappears or changes (another tool or
// the desktop's own settings edited it). Folders that do not exist yet are watched from the
// nearest existing parent, so creating the autostart folder later is seen too.
class AutostartWatcher : public QObject {
    Q_OBJECT
public:
    AutostartWatcher(const QString& entryPath, const QString& notificationName,
                     QObject* parent = nullptr);

    QString entryPath() const { return path; }
    // The paths watched now (for tests).
    QStringList watchedPaths() const;

private:
    void rewatch();
    void somethingChanged();

    QString path;
    QString notification;
    QFileSystemWatcher watcher;
    // Several file-system events of one change are posted as one notification.
    QTimer coalesce;
    bool lastExists = false;
    QByteArray lastContents;
};
