#include "ScriptFile.h"

#include "FileIO.h"
#include "UniqueFd.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ScriptFile {

namespace {

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

std::optional<AppError> writePrivately(const QString& path, const QByteArray& data) {
    const QByteArray target = QFile::encodeName(path);
    auto failure = [&](int err) {
        return AppError::fromErrno(
            err, QStringLiteral("The file \"%1\" couldn't be saved.").arg(fileName(path)));
    };
    const int slash = target.lastIndexOf('/');
    // The same folder keeps the rename within one file system: "/tmp/a/run" gives
    // "/tmp/a/.run.XXXXXX". Without a slash, lastIndexOf gives -1 and the folder part is empty.
    QByteArray templ = target.left(slash + 1) + '.' + target.mid(slash + 1) + ".XXXXXX";
    // mkstemp creates the file with mode 0600 whatever the umask. The file is a throw-away
    // copy in a private folder, so it is not synced to disk: that would only slow each start.
    UniqueFd fd(::mkostemp(templ.data(), O_CLOEXEC));
    if (!fd) {
        return failure(errno);
    }
    // Keeps the first failure's errno, which the later close and unlink could overwrite.
    int err = 0;
    if (!FileIO::writeAll(fd.get(), data)) {
        err = errno;
    } else if (::fchmod(fd.get(), 0600) != 0) {
        err = errno;
    }
    // Releasing first stops the destructor from closing the same number again. A close error
    // counts as well, since it can report a failed write.
    if (::close(fd.release()) != 0 && err == 0) {
        err = errno;
    }
    if (err == 0 && ::rename(templ.constData(), target.constData()) != 0) {
        err = errno;
    }
    if (err != 0) {
        ::unlink(templ.constData());
        return failure(err);
    }
    return std::nullopt;
}

std::variant<mode_t, AppError> permissions(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return AppError::fromErrno(
            errno, QStringLiteral("The file \"%1\" couldn't be read.").arg(fileName(path)));
    }
    // Drops the file type bits: 0100755 becomes 0755.
    return static_cast<mode_t>(st.st_mode & 07777);
}

std::optional<AppError> setPermissions(const QString& path, mode_t mode) {
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0) {
        return AppError::fromErrno(
            errno,
            QStringLiteral("The permissions of \"%1\" couldn't be changed.").arg(fileName(path)));
    }
    return std::nullopt;
}

void removeWithFolder(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    ::unlink(QFile::encodeName(path).constData());
    // rmdir removes only an empty folder: anything else put there stays.
    ::rmdir(QFile::encodeName(QFileInfo(path).absolutePath()).constData());
}

} // namespace ScriptFile
