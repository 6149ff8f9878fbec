#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

// One release announced by an appcast (an RSS "item" with the Sparkle namespace).
struct AppcastItem {
    QString title;
    QString version;            // sparkle:version (the build number compared)
    QString shortVersionString; // sparkle:shortVersionString, shown to the user when present
    QString releaseNotes;       // the item's description (HTML or text)
    QUrl releaseNotesLink;      // sparkle:releaseNotesLink
    QUrl link;                  // the download page
    QUrl enclosureUrl;          // the archive; never downloaded by this program
    QDateTime pubDate;
    QString minimumSystemVersion;

    // The version shown to the user.
    QString displayVersion() const {
        return shortVersionString.isEmpty() ? version : shortVersionString;
    }
    // The page opened for the user: the link, else the release notes, else the enclosure; only
    // http and https locations.
    QUrl downloadPage() const;
};
