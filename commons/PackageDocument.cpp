/*
 * Finds a documentation file by building an ordered list of places and taking the first readable
 * one. The list is built anew on each call, so a lookup made before the application object exists
 * can differ from a later one.
 */
#include "PackageDocument.h"

#include "BuildConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <utility>

PackageDocument::PackageDocument(QString fileName, QString sourcePath)
    : fileName(std::move(fileName)), sourcePath(std::move(sourcePath)) {}

QStringList PackageDocument::candidates() const {
    QStringList places;
    // applicationDirPath() needs the application object; without one this place is left out.
    if (QCoreApplication::instance()) {
        // Installed under a prefix: <prefix>/bin/tarnwick and <prefix>/share/doc/tarnwick.
        places << QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/../share/doc/tarnwick/") + fileName);
    }
    places << QString::fromUtf8(BuildConfig::sourceDir) + QLatin1Char('/') + sourcePath;
    const QString configured =
        QString::fromUtf8(BuildConfig::installedDocDir) + QLatin1Char('/') + fileName;
    // A program in /usr/bin yields /usr/share/doc/tarnwick after cleanPath(), which may equal the
    // configured folder.
    if (!places.contains(configured)) {
        places << configured;
    }
    return places;
}

std::optional<QString> PackageDocument::location() const {
    return firstReadable(candidates());
}

std::optional<QString> PackageDocument::firstReadable(const QStringList& places) {
    for (const QString& place : places) {
        const QFileInfo file(place);
        if (file.isFile() && file.isReadable()) {
            return file.absoluteFilePath();
        }
    }
    return std::nullopt;
}
