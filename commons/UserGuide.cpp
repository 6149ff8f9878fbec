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
    const QString name = QString::fromLatin1(fileName);
    QStringList places;
    if (QCoreApplication::instance()) {
        // Installed under a prefix: <prefix>/bin/tarnwick and <prefix>/share/doc/tarnwick.
        places << QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/../share/doc/tarnwick/") + name);
    }
    places << QString::fromUtf8(BuildConfig::sourceDir) + QStringLiteral("/docs/") + name;
    const QString configured =
        QString::fromUtf8(BuildConfig::installedDocDir) + QLatin1Char('/') + name;
    if (!places.contains(configured)) {
        places << configured;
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
    return QCoreApplication::translate("UserGuide",
                                       "The user guide is not installed: %1 was not found.")
        .arg(candidates().constFirst());
}

QString UserGuide::unopenedMessage(const QString& path) {
    return QCoreApplication::translate(
               "UserGuide", "No program to show the user guide could be started. It is %1.")
        .arg(path);
}

void UserGuide::setLocationOverride(const QString& path) {
    locationOverride() = path;
}
