/*
 * Builds an ordered list of places for the user guide and answers the first one that is a readable
 * file. The lookup and the missing-guide message both go through the same list, so an override set
 * for tests changes both at once.
 */
#include "UserGuide.h"

#include "BuildConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString& locationOverride() {
    static QString path;
    return path;
}

} // namespace

QStringList UserGuide::candidates() {
    if (!locationOverride().isEmpty()) {
        return {locationOverride()};
    }
    const QString page = QLatin1Char('/') + QString::fromLatin1(pageName);
    const QString markdown = QLatin1Char('/') + QString::fromLatin1(fileName);
    QStringList places;
    QString installed;
    // The program's own folder is known only once the application object exists; before that,
    // `installed` stays empty.
    if (QCoreApplication::instance()) {
        // Installed under a prefix: <prefix>/bin/tarnwick and <prefix>/share/doc/tarnwick.
        installed = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                    QStringLiteral("/../share/doc/tarnwick"));
        places << installed + page << installed + markdown;
    }
    places << QString::fromUtf8(BuildConfig::sourceDir) + QStringLiteral("/docs") + markdown;
    const QString configured = QString::fromUtf8(BuildConfig::installedDocDir);
    // Avoids listing one folder twice. The cleaned path makes the comparison work: from /opt/x/bin
    // it is /opt/x/share/doc/tarnwick, without the "..".
    if (configured != installed) {
        places << configured + page << configured + markdown;
    }
    return places;
}

std::optional<QString> UserGuide::location() {
    for (const QString& place : candidates()) {
        const QFileInfo file(place);
        if (file.isFile() && file.isReadable()) {
            return file.absoluteFilePath();
        }
    }
    return std::nullopt;
}

QString UserGuide::missingMessage() {
    // Taking the first entry is sound because the list has at least the override or the source
    // entry.
    return QCoreApplication::translate("UserGuide",
                                       "The user guide is not installed: it is not in %1.")
        .arg(QFileInfo(candidates().constFirst()).absolutePath());
}

QString UserGuide::unopenedMessage(const QString& path) {
    return QCoreApplication::translate(
               "UserGuide", "No program to show the user guide could be started. It is %1.")
        .arg(path);
}

void UserGuide::setLocationOverride(const QString& path) {
    locationOverride() = path;
}
