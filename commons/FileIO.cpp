#include "FileIO.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileIO {

namespace {

// The final target of a chain of symbolic links; the path itself when it is no link.
QByteArray resolveLinks(const QByteArray& path) {
    QByteArray current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return current;
        }
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(current.constData(), buffer, sizeof buffer - 1);
        if (n < 0) {
            return current;
        }
        QByteArray target(buffer, static_cast<int>(n));
        if (!target.startsWith('/')) {
            const int slash = current.lastIndexOf('/');
            target = (slash >= 0 ? current.left(slash + 1) : QByteArray()) + target;
        }
        current = target;
    }
    return current;
}

} // namespace

namespace {

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

// What is in the place of a regular file, for the messages.
QString kindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return QStringLiteral("a folder");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("a FIFO (named pipe)");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("a socket");
    }
    if (S_ISCHR(mode)) {
        return QStringLiteral("a character device");
    }
    if (S_ISBLK(mode)) {
        return QStringLiteral("a block device");
    }
    return QStringLiteral("not a regular file");
}

void notRegular(const QString& path, const struct stat& status, AppError* error) {
    if (!error) {
        return;
    }
    error->description =
        QStringLiteral("The file \"%1\" couldn't be opened because it is not a regular file.")
            .arg(fileName(path));
    error->failureReason = QStringLiteral("\"%1\" is %2.").arg(path, kindOf(status.st_mode));
    error->code = EINVAL;
    error->domain = QStringLiteral("NSPOSIXErrorDomain");
}

} // namespace

int openRegularFile(const QString& path, struct stat& status, AppError* error) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        // A socket cannot be opened at all (ENXIO): say what is in the file's place.
        if (::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
            notRegular(path, status, error);
            return -1;
        }
        if (error) {
            *error = AppError::fromErrno(
                err, QStringLiteral("The file \"%1\" couldn't be opened.").arg(fileName(path)));
        }
        return -1;
    }
    if (::fstat(fd, &status) != 0) {
        const int err = errno;
        ::close(fd);
        if (error) {
            *error = AppError::fromErrno(
                err, QStringLiteral("The file \"%1\" couldn't be opened.").arg(fileName(path)));
        }
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        notRegular(path, status, error);
        return -1;
    }
    // Regular files never block; reads go on in the ordinary way.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

std::optional<QByteArray> readOpenFile(int fd, const QString& path, AppError* error,
                                       qint64 maximumSize) {
    auto tooLarge = [&] {
        if (error) {
            error->description =
                QStringLiteral("The file \"%1\" couldn't be read.").arg(fileName(path));
            error->failureReason =
                QStringLiteral("It is larger than %1 bytes, the most this file may hold.")
                    .arg(maximumSize);
            error->code = EFBIG;
            error->domain = QStringLiteral("NSPOSIXErrorDomain");
        }
        return std::nullopt;
    };
    struct stat st {};
    if (::fstat(fd, &st) == 0 && maximumSize >= 0 && st.st_size > maximumSize) {
        return tooLarge();
    }
    QByteArray data;
    data.reserve(st.st_size > 0 ? static_cast<qsizetype>(st.st_size) : 0);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (error) {
                *error = AppError::fromErrno(
                    errno, QStringLiteral("The file \"%1\" couldn't be read.").arg(fileName(path)));
            }
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        // A file that grows while it is read is held to the limit as well.
        if (maximumSize >= 0 && data.size() + n > maximumSize) {
            return tooLarge();
        }
        data.append(buffer, n);
    }
    return data;
}

std::optional<QByteArray> readWholeFile(const QString& path, AppError* error, qint64 maximumSize) {
    struct stat status {};
    const int fd = openRegularFile(path, status, error);
    if (fd < 0) {
        return std::nullopt;
    }
    auto data = readOpenFile(fd, path, error, maximumSize);
    ::close(fd);
    return data;
}

std::optional<AppError> writeFileAtomically(const QString& path, const QByteArray& data,
                                            Permissions permissions) {
    const QByteArray target = resolveLinks(QFile::encodeName(path));
    const QString name = QFileInfo(path).fileName();
    auto failure = [&](int err) {
        return AppError::fromErrno(err,
                                   QStringLiteral("The file \"%1\" couldn't be saved.").arg(name));
    };

    bool existed = false;
    struct stat st {};
    if (::stat(target.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return failure(EISDIR);
        }
        // A file the user made read-only stays unchanged, although its folder would allow a rename.
        if (::access(target.constData(), W_OK) != 0) {
            return failure(errno);
        }
        existed = true;
    }

    const int slash = target.lastIndexOf('/');
    const QByteArray dir = slash >= 0 ? target.left(slash + 1) : QByteArray();
    // A file of ours is created 0600 and kept so below, whatever the umask; a user's new file gets
    // 0666 less the umask from the kernel, an existing one keeps its bits below.
    const bool privateFile = permissions == Permissions::privateFile;
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = dir + '.' + target.mid(slash + 1) + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    privateFile ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) {
            return failure(errno);
        }
    }
    if (fd < 0) {
        return failure(EEXIST);
    }
    int err = 0;
    if (!writeAll(fd, data)) {
        err = errno;
    } else if (privateFile && ::fchmod(fd, 0600) != 0) {
        err = errno;
    } else if (!privateFile && existed && ::fchmod(fd, st.st_mode & 07777) != 0) {
        err = errno;
    } else if (::fsync(fd) != 0) {
        err = errno;
    }
    if (existed && err == 0) {
        // Keep the owner and group where we may (root editing another user's file).
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Not permitted for ordinary users on files of others; the bits are what matters.
        }
    }
    if (::close(fd) != 0 && err == 0) {
        err = errno;
    }
    if (err == 0 && ::rename(temporary.constData(), target.constData()) != 0) {
        err = errno;
    }
    if (err != 0) {
        ::unlink(temporary.constData());
        return failure(err);
    }
    // The rename itself is durable once the folder is flushed too.
    const int dirFd =
        ::open(dir.isEmpty() ? "." : dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return std::nullopt;
}

bool writeAll(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

int removeLeftoverTemporaries(const QString& path, int minimumAgeSeconds) {
    const QFileInfo target(path);
    QDir folder = target.absoluteDir();
    // The names writeFileAtomically() makes: a dot, the file's name, a dot, a base-36 number.
    const QRegularExpression temporaryName(
        QLatin1Char('^') + QRegularExpression::escape(QLatin1Char('.') + target.fileName()) +
        QStringLiteral("\\.[0-9a-z]{1,13}$"));
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-minimumAgeSeconds);
    int removed = 0;
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (temporaryName.match(entry.fileName()).hasMatch() &&
            entry.lastModified().toUTC() < limit && folder.remove(entry.fileName())) {
            ++removed;
        }
    }
    return removed;
}

} // namespace FileIO
