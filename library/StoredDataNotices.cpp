/*
 * Builds the translated warnings about data that other users can change and keeps them in one
 * process-wide list. The two factory functions only fill in a notice; add() is what puts it into
 * the list. setAside() joins the steps: it renames the file, adds the notice that fits the outcome
 * and returns the words for the error record.
 */
#include "StoredDataNotices.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

QString localized(const char* text) {
    return QCoreApplication::translate("StoredDataNotices", text);
}

} // namespace

Published<QList<StoredDataNotice>>& StoredDataNotices::shared() {
    static Published<QList<StoredDataNotice>> notices;
    return notices;
}

bool StoredDataNotices::add(const StoredDataNotice& notice) {
    // Only kind and path are compared, so a second notice for the same file is dropped even if its
    // message or setAsidePath differs.
    for (const auto& existing : shared().value()) {
        if (existing.kind == notice.kind && existing.path == notice.path) {
            return false;
        }
    }
    shared().modify([&](QList<StoredDataNotice>& list) { list.append(notice); });
    return true;
}

void StoredDataNotices::clear() {
    shared().set({});
}

StoredDataNotice StoredDataNotices::folderOpenToOthers(const QString& folder) {
    StoredDataNotice notice;
    notice.kind = StoredDataNotice::Kind::folderOpenToOthers;
    notice.path = folder;
    notice.message = localized("Other users can change the data folder %1, so Tarnwick neither "
                               "loads your scripts and hot keys from it nor saves them there. "
                               "Make the folder yours and private (chmod 700) and start Tarnwick "
                               "again.")
                         .arg(folder);
    return notice;
}

StoredDataNotice StoredDataNotices::fileOpenToOthers(const QString& file, const QString& setAside) {
    StoredDataNotice notice;
    notice.kind = StoredDataNotice::Kind::fileOpenToOthers;
    notice.path = file;
    notice.setAsidePath = setAside;
    const QString name = QFileInfo(file).fileName();
    // An empty setAside means that the file still lies where it was, so the text gives its full
    // path; otherwise the two file names are enough.
    if (setAside.isEmpty()) {
        notice.message =
            localized("Other users can change %1, so Tarnwick did not load it.").arg(file);
    } else {
        notice.message = localized("Other users can change %1, so Tarnwick did not load it; it "
                                   "was set aside as %2. Check what it holds before you use it "
                                   "again.")
                             .arg(name, QFileInfo(setAside).fileName());
    }
    return notice;
}

QString StoredDataNotices::setAside(const QString& file) {
    // At once, so that the notice can name the file and no save replaces it unseen.
    const QString aside =
        file + QStringLiteral(".unsafe-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // QFile::rename() does not replace an existing file. The name has a resolution of one second,
    // so a second file set aside under the same name within that second stays where it is.
    const bool moved = QFile::rename(file, aside);
    add(fileOpenToOthers(file, moved ? aside : QString()));
    return moved ? QStringLiteral("; it was set aside as ") + aside
                 : QStringLiteral("; it could not be set aside");
}
