/*
 * Locates the folder for run logs, makes it private to the user and clears old logs from it.
 * prepare() and removeStale() both take the location from path(), which only builds the text and
 * touches no disk. removeStale() creates nothing, so a missing folder simply lists no logs and
 * gives 0.
 */
#include "RunLogFolder.h"

#include "AppLogger.h"
#include "BuildConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

namespace RunLogFolder {

QString path() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.cache");
    }
    return base + QLatin1Char('/') + QString::fromUtf8(BuildConfig::bundleIdentifier) +
           QStringLiteral("/logs");
}

std::optional<QString> prepare() {
    const QString folder = path();
    const QByteArray encoded = QFile::encodeName(folder);
    struct stat status {};
    // lstat, unlike stat, does not follow a symbolic link, so a link in the folder's place fails
    // the S_ISDIR test below even when it points to a folder.
    if (::lstat(encoded.constData(), &status) != 0) {
        QDir().mkpath(QFileInfo(folder).path());
        // EEXIST means another process made the entry since the first lstat; the second lstat then
        // examines it.
        if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
            AppLogger::error(
                AppError::fromErrno(
                    errno,
                    QStringLiteral("The log folder \"%1\" couldn't be created.").arg(folder)),
                "RunLogFolder::prepare()", __LINE__);
            return std::nullopt;
        }
        if (::lstat(encoded.constData(), &status) != 0) {
            return std::nullopt;
        }
    }
    if (!S_ISDIR(status.st_mode)) {
        AppLogger::error(QStringLiteral("The log folder \"%1\" is not a folder.").arg(folder));
        return std::nullopt;
    }
    if ((status.st_mode & 07777) != 0700) {
        ::chmod(encoded.constData(), 0700);
    }
    return folder;
}

int removeStale(const QDateTime& before) {
    QDir folder(path());
    int removed = 0;
    const QFileInfoList logs =
        folder.entryInfoList({QStringLiteral("*.log")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& log : logs) {
        if (log.lastModified() < before && QFile::remove(log.absoluteFilePath())) {
            ++removed;
        }
    }
    return removed;
}

} // namespace RunLogFolder
