#pragma once

#include "Script.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class PaneNoticeBar;

// Follows the file of a linked record while a pane shows it: a change on disk is taken at once
// when the record has no text waiting to be written, and otherwise shown in the notice bar with
// "Reload" and "Keep mine"; a file deleted or moved away, or replaced by a link to another file,
// is said in the same bar. The folder is watched too, so that editors that save by writing a new
// file and renaming it over the old one are seen.
class LinkedFileFollower : public QObject {
    Q_OBJECT
public:
    enum class Notice { none, changedOnDisk, missing, replacedByLink };

    LinkedFileFollower(ScriptPtr record, PaneNoticeBar* bar, QObject* parent = nullptr);

    Notice notice() const { return shown; }
    // Looks at the file now (also done after every change the watcher reports).
    void check();

private:
    void scheduleCheck();
    void conflictChanged();
    void watch(const QString& path);
    void show(Notice notice);

    ScriptPtr record;
    PaneNoticeBar* bar;
    QFileSystemWatcher watcher;
    // A save by rename is several events: one look at the end.
    QTimer settle;
    Notice shown = Notice::none;
};
