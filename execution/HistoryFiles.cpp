/*
 * Reads and replaces the history's files without following a symbolic link in the file's own
 * place. Both go through one open helper that adds the protective flags, and system errors become
 * short reasons for the caller to show. A replacement is written to a temporary file in the same
 * folder, flushed, and then renamed over the target, so a reader finds either the old content or
 * the new.
 */
#include "HistoryFiles.h"

#include "FileIO.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace HistoryFiles {

// O_NOFOLLOW concerns only the last part of the path; links among the parent folders are still
// followed, which is why `linkedFolder` exists separately.
UniqueFd open(const QString& path, int flags, mode_t mode) {
    return UniqueFd(
        ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

QString reason(int errnoValue) {
    if (errnoValue == ELOOP) {
        return QStringLiteral("it is a symbolic link, which the history does not follow");
    }
    char buffer[256];
    return QString::fromLocal8Bit(::strerror_r(errnoValue, buffer, sizeof buffer));
}

std::optional<QByteArray> read(const QString& path, QString* error, qint64 maximumSize) {
    const auto fail = [error](const QString& why) -> std::optional<QByteArray> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    // O_NONBLOCK: a FIFO in a record's place must not hang the reader.
    const UniqueFd fd = open(path, O_RDONLY | O_NONBLOCK);
    if (!fd) {
        return fail(reason(errno));
    }
    struct stat status {};
    // Asks about the open descriptor, not the path, so the file checked is the very one read
    // below.
    if (::fstat(fd.get(), &status) != 0) {
        return fail(reason(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return fail(QStringLiteral("it is not a regular file"));
    }
    AppError readError;
    std::optional<QByteArray> data = FileIO::readOpenFile(fd.get(), path, &readError, maximumSize);
    if (!data) {
        return fail(readError.failureReason.isEmpty() ? readError.description
                                                      : readError.failureReason);
    }
    return data;
}

std::optional<QString> replace(const QString& path, const QByteArray& data) {
    const QFileInfo info(path);
    QString temporary;
    UniqueFd fd;
    // Only a name already taken leads to another try; any other error ends the loop at once.
    for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
        // The names FileIO's atomic writes use, so that its clean-up of leftovers finds them.
        temporary = info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                    QString::number(QRandomGenerator::global()->generate64(), 36);
        fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL);
        if (!fd && errno != EEXIST) {
            return reason(errno);
        }
    }
    if (!fd) {
        return reason(EEXIST);
    }
    int failure = 0;
    // The flush comes before the rename, so that the final name does not reach the disk ahead of
    // the content. Setting the mode here makes it 0600 whatever the umask.
    if (!FileIO::writeAll(fd.get(), data) || ::fchmod(fd.get(), 0600) != 0 ||
        ::fsync(fd.get()) != 0) {
        failure = errno;
    }
    // The error was saved first, because closing may change errno.
    fd.reset();
    // rename() replaces a link at `path` by the new file; it never writes through it.
    if (failure == 0 && ::rename(QFile::encodeName(temporary).constData(),
                                 QFile::encodeName(path).constData()) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        ::unlink(QFile::encodeName(temporary).constData());
        return reason(failure);
    }
    // By now the new file is in place, so failing to open or flush the folder is not reported.
    const UniqueFd folder = open(info.path(), O_RDONLY | O_DIRECTORY);
    if (folder) {
        ::fsync(folder.get()); // the rename itself is durable once the folder is
    }
    return std::nullopt;
}

std::optional<QString> linkedFolder(const QString& folder) {
    struct stat status {};
    // lstat looks at the link itself, where stat would describe its target. A missing folder is no
    // link and gives no reason.
    if (::lstat(QFile::encodeName(folder).constData(), &status) == 0 && S_ISLNK(status.st_mode)) {
        return QStringLiteral("the history folder %1 is a symbolic link, which the history does "
                              "not follow")
            .arg(folder);
    }
    return std::nullopt;
}

} // namespace HistoryFiles
