/*
 * Turns a store's attempt to move an unreadable file away into at most one window notice. Two
 * results of setAside decide: false means the file is still in place, true with a path means it
 * was moved there, and true with an empty path means there is nothing to tell.
 */
#include "UnreadableFileNotice.h"

#include "AppConfig.h"
#include "FileManagerReveal.h"
#include "WindowNotices.h"

#include <QCoreApplication>
#include <QFileInfo>

void UnreadableFileNotice::setAsideAndTell(const QString& fileName, const QString& whatItHolds,
                                           const std::function<bool(QString*)>& setAside,
                                           WindowNotices& notices) {
    QString aside;
    const bool movedOrNothing = setAside(&aside);
    QString shown;
    WindowNotice notice;
    notice.key = fileName;
    if (!movedOrNothing) {
        const auto folder = AppConfig::applicationSupportDirectoryURL();
        // Without a data folder there is no path for the button to reveal, so nothing is posted.
        if (!folder) {
            return;
        }
        shown = *folder + QLatin1Char('/') + fileName;
        notice.text = QCoreApplication::translate(
                          "UnreadableFileNotice",
                          "%1 could not be read, and it could not be set aside; Tarnwick does not "
                          "save over it. %2")
                          .arg(fileName, whatItHolds);
    } else if (!aside.isEmpty()) {
        shown = aside;
        notice.text =
            QCoreApplication::translate("UnreadableFileNotice",
                                        "%1 could not be read; it was set aside as %2. %3")
                .arg(fileName, QFileInfo(aside).fileName(), whatItHolds);
    } else {
        return; // read, or not there at all (a first launch)
    }
    // The path is captured by value because the action runs after this function has returned.
    notice.actions.append({QCoreApplication::translate("UnreadableFileNotice", "Show file"),
                           [shown] { FileManagerReveal::reveal(shown); }});
    notices.post(notice);
}
