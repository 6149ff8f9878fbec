/*
 * Renames a damaged file to a time-stamped name beside it and logs the outcome.
 */
#include "DamagedFile.h"

#include "AppLogger.h"

#include <QDateTime>
#include <QFile>

namespace DamagedFile {

std::optional<QString> setAside(const QString& path, const QString& setAsideText,
                                const QString& cannotText) {
    const QString aside =
        path + QStringLiteral(".corrupt-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // QFile::rename() doesn't overwrite: a second call for the same path within one second fails
    // and gives nothing.
    if (!QFile::rename(path, aside)) {
        AppLogger::error(cannotText + path);
        return std::nullopt;
    }
    AppLogger::error(setAsideText + aside);
    return aside;
}

} // namespace DamagedFile
