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

std::optional<QByteArray> readWholeFile(const QString& path, AppError* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            error->description = QStringLiteral("The file \"%1\" couldn't be opened.")
                                     .arg(QFileInfo(path).fileName());
            error->failureReason = file.errorString();
        }
        return std::nullopt;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error) {
            error->description =
                QStringLiteral("The file \"%1\" couldn't be read.").arg(QFileInfo(path).fileName());
            error->failureReason = file.errorString();
        }
        return std::nullopt;
    }
    return data;
}

std::optional<AppError> writeFileAtomically(const QString& path, const QByteArray& data) {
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
    // A new file gets 0666 less the umask from the kernel; an existing one keeps its bits below.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = dir + '.' + target.mid(slash + 1) + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    } else if (existed && ::fchmod(fd, st.st_mode & 07777) != 0) {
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
