/*
 * Mirrors the list of failed saves into window notices. Each change triggers a full pass that
 * posts a notice for every current failure and dismisses those whose failure is gone, with
 * `shownKeys` remembering the previous pass.
 */
#include "SaveFailureNotices.h"

#include "WindowNotices.h"

#include <QFileInfo>

namespace {

// The full path keeps files of the same name in different folders apart, though the notice shows
// only the file name.
QString noticeKey(const QString& path) {
    return QStringLiteral("save failed: ") + path;
}

} // namespace

SaveFailureNotices::SaveFailureNotices(SaveFailures& source, WindowNotices& target, QObject* parent)
    : QObject(parent), failures(source), notices(target) {
    // Queued, so `update` runs from the event loop and not inside the code that emitted the
    // change.
    connect(&failures, &SaveFailures::changed, this, &SaveFailureNotices::update,
            Qt::QueuedConnection);
    // Picks up failures recorded before the connection existed.
    update();
}

QString SaveFailureNotices::summary(const QList<SaveFailures::Failure>& list) {
    QStringList parts;
    for (const SaveFailures::Failure& failure : list) {
        parts << QStringLiteral("%1 (%2)").arg(QFileInfo(failure.path).fileName(), failure.reason);
    }
    return parts.join(QStringLiteral(", "));
}

void SaveFailureNotices::update() {
    QSet<QString> current;
    for (const SaveFailures::Failure& failure : failures.failures()) {
        WindowNotice notice;
        notice.key = noticeKey(failure.path);
        notice.text =
            tr("%1 could not be saved: %2. Your changes are kept, and Tarnwick saves them as soon "
               "as it can (it tries again every few seconds).")
                .arg(QFileInfo(failure.path).fileName(), failure.reason);
        // The action runs long after this loop, so it takes its own copy of the path.
        const QString path = failure.path;
        SaveFailures* source = &failures;
        notice.actions.append({tr("Try Again"), [source, path] { source->retry(path); }});
        current.insert(notice.key);
        notices.post(notice);
    }
    // If the last pass showed A and B and only B still fails, A is dismissed here.
    for (const QString& key : std::as_const(shownKeys)) {
        if (!current.contains(key)) {
            notices.dismiss(key);
        }
    }
    shownKeys = current;
}
