/*
 * Keeps a linked record and its file in step, and tells the user when that can't be done. Watcher
 * events and bookmark changes start the `settle` timer, whose end runs `check`; a change of the
 * refusal flag runs it directly. `check` renews the watches, then picks a notice, raises a
 * conflict or reloads the text. A conflict reaches the bar by way of the record's signal and
 * `conflictChanged`, and `shown` tells the bar's buttons which notice they answer.
 */
#include "LinkedFileFollower.h"

#include "Bookmark.h"
#include "PaneNoticeBar.h"

#include <QFileInfo>

LinkedFileFollower::LinkedFileFollower(ScriptPtr script, PaneNoticeBar* noticeBar, QObject* parent)
    : QObject(parent), record(std::move(script)), bar(noticeBar) {
    settle.setSingleShot(true);
    settle.setInterval(40);
    connect(&settle, &QTimer::timeout, this, &LinkedFileFollower::check);
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &LinkedFileFollower::scheduleCheck);
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this,
            &LinkedFileFollower::scheduleCheck);
    connect(record.get(), &Script::bookmarkChanged, this, &LinkedFileFollower::scheduleCheck);
    connect(record.get(), &Script::linkedFileConflictChanged, this,
            &LinkedFileFollower::conflictChanged);
    connect(record.get(), &Script::linkedFileRefusedChanged, this, &LinkedFileFollower::check);
    connect(bar, &PaneNoticeBar::firstActionTriggered, this, [this] {
        // The bar serves several notices, and only the conflict has these two actions.
        if (shown == Notice::changedOnDisk) {
            record->reloadLinkedFile();
        }
    });
    connect(bar, &PaneNoticeBar::secondActionTriggered, this, [this] {
        if (shown == Notice::changedOnDisk) {
            record->keepMineOverLinkedFile();
        }
    });
    if (record->isLinked()) {
        check();
    }
}

void LinkedFileFollower::scheduleCheck() {
    // Starting a running timer begins the wait anew: events at 0, 10 and 20 ms lead to one check
    // at about 60 ms.
    settle.start();
}

void LinkedFileFollower::watch(const QString& path) {
    QStringList wanted;
    // An empty path leaves `wanted` empty, which takes away all watches.
    if (!path.isEmpty()) {
        const QFileInfo file(path);
        wanted << file.absoluteFilePath() << file.absolutePath();
        // A link's target and its folder: that is where a save of the target happens.
        const QString target = file.canonicalFilePath();
        if (!target.isEmpty() && target != file.absoluteFilePath()) {
            wanted << target << QFileInfo(target).absolutePath();
        }
    }
    wanted.removeDuplicates();
    // A file replaced by rename is a new file: watch it again (the old watch went with it).
    const QStringList files = watcher.files();
    if (!files.isEmpty()) {
        watcher.removePaths(files);
    }
    QStringList folders = watcher.directories();
    for (const QString& folder : std::as_const(folders)) {
        if (!wanted.contains(folder)) {
            watcher.removePath(folder);
        }
    }
    folders = watcher.directories();
    for (const QString& item : std::as_const(wanted)) {
        // A file that is gone can't be watched; its folder reports the return, and the check that
        // follows adds the file again.
        if (!folders.contains(item) && QFileInfo::exists(item)) {
            watcher.addPath(item);
        }
    }
}

void LinkedFileFollower::check() {
    if (!record->isLinked()) {
        watch(QString());
        show(Notice::none);
        return;
    }
    const auto path = record->resolveBookmarkAndUpdateIfNeeded();
    // Tested before the missing path, so that a refused file is reported as replaced even when no
    // path was resolved.
    if (record->linkedFileRefused()) {
        watch(Bookmark::storedPath(record->bookmark()));
        show(Notice::replacedByLink);
        return;
    }
    if (!path) {
        // The folder is still watched: the file may come back.
        watch(Bookmark::storedPath(record->bookmark()));
        show(Notice::missing);
        return;
    }
    watch(*path);
    if (record->hasLinkedFileConflict()) {
        show(Notice::changedOnDisk);
        return;
    }
    show(Notice::none);
    // Our own writes, and a file that did not change, are no news.
    if (record->linkedFileIsAsLastSeen()) {
        return;
    }
    // Reloading now would lose the text not yet written, so the choice is left to the user.
    if (record->hasUnwrittenLinkedText()) {
        record->setLinkedFileConflict(true); // shows the bar through the notification
        return;
    }
    record->reloadLinkedFile();
}

void LinkedFileFollower::conflictChanged() {
    show(record->hasLinkedFileConflict() ? Notice::changedOnDisk : Notice::none);
}

void LinkedFileFollower::show(Notice notice) {
    // A repeated notice is shown again only if the bar is no longer visible, for instance after it
    // was closed; a repeated `none` does nothing.
    if (notice == shown && (notice == Notice::none || bar->isVisible())) {
        return;
    }
    shown = notice;
    switch (notice) {
    case Notice::none:
        bar->dismiss();
        break;
    case Notice::changedOnDisk:
        bar->showNotice(tr("The file changed on disk."), tr("Reload"), tr("Keep mine"));
        break;
    case Notice::missing:
        bar->showNotice(tr("The linked file was deleted or moved away; Tarnwick keeps the text "
                           "but can no longer save it to the file."));
        break;
    case Notice::replacedByLink:
        bar->showNotice(tr("The linked file was replaced by a link to another file; Tarnwick "
                           "stopped writing to it."));
        break;
    }
}
