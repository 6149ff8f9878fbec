/*
 * Opens a lock file in the folder, checks that it is a regular file and tries to lock it, all in
 * the constructor. The outcome starts as unavailable, so the failure paths only fill in the error
 * text. The lock file itself stays in the folder after the lock is released.
 */
#include "DataFolderLock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

DataFolderLock::DataFolderLock(const QString& folder) : folderPath(folder) {
    const QByteArray path = QFile::encodeName(lockFilePath());
    // Not through a link, and without waiting on something that is not a plain file.
    fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = QStringLiteral("not a regular file");
        ::close(fd);
        // Keeps the destructor from closing this number again, when it may already belong to
        // another file.
        fd = -1;
        return;
    }
    int status = 0;
    do {
        status = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (status != 0 && errno == EINTR);
    if (status == 0) {
        result = Outcome::held;
        return;
    }
    // Saved because close() may change errno before it is examined.
    const int cause = errno;
    ::close(fd);
    fd = -1;
    if (cause == EWOULDBLOCK) {
        result = Outcome::heldByAnother;
        return;
    }
    error = QString::fromLocal8Bit(std::strerror(cause));
}

DataFolderLock::~DataFolderLock() {
    if (fd >= 0) {
        ::close(fd); // releases the lock
    }
}

QString DataFolderLock::lockFilePath() const {
    return folderPath + QLatin1Char('/') + fileName();
}

QString DataFolderLock::fileName() {
    return QStringLiteral("Tarnwick.lock");
}
