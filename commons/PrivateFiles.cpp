/*
 * Keeps files and folders closed to other users by grading their owner and mode bits, then acting
 * on the grade. exposure() is the shared judgement: secureFolder(), readFile() and prepareFile()
 * each try to take away access that only lets others read. Access that lets others write is
 * reported by secureFolder() and refused by readFile(). makeFolder() creates what is missing with
 * mode 0700 and leaves folders that exist as they are.
 */
#include "PrivateFiles.h"

#include "AppLogger.h"
#include "FileIO.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace PrivateFiles {

namespace {

// The group that the system made for this user alone (same name, no listed members, the user's
// primary group), as Debian gives every user: its write bit lets no one else in.
bool isOwnPrivateGroup(gid_t gid) {
    // Any failed lookup, a buffer too small included, answers false, so that in doubt the group
    // counts as other people.
    std::vector<char> buffer(16384);
    passwd pwStorage{};
    passwd* pw = nullptr;
    if (::getpwuid_r(::geteuid(), &pwStorage, buffer.data(), buffer.size(), &pw) != 0 || !pw ||
        pw->pw_gid != gid) {
        return false;
    }
    const QByteArray userName(pw->pw_name);
    std::vector<char> groupBuffer(65536);
    group grStorage{};
    group* gr = nullptr;
    if (::getgrgid_r(gid, &grStorage, groupBuffer.data(), groupBuffer.size(), &gr) != 0 || !gr) {
        return false;
    }
    // Only members listed in the group entry are seen here; another account with this group as its
    // primary one is not.
    return userName == gr->gr_name && (!gr->gr_mem || !gr->gr_mem[0]);
}

// A file made private keeps the owner's read and write bits as they were (a file that the user
// made read-only stays so) and loses every other.
mode_t ownBits(const struct stat& status) {
    return status.st_mode & (S_IRUSR | S_IWUSR);
}

// Drops the file type and pads to four digits: 0100644 gives "0644".
QString octal(mode_t mode) {
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

} // namespace

// The write checks come first, because the worse grade must win: 0666 is writableByOthers although
// others can read it too. A file 0664 in the user's own private group passes them and ends as
// readableByOthers, since 0664 & 0077 leaves 0064.
Exposure exposure(const struct stat& status) {
    const uid_t me = ::geteuid();
    // Root can change anything anyway; any other owner can change its own file.
    if (status.st_uid != me && status.st_uid != 0) {
        return Exposure::writableByOthers;
    }
    if (status.st_mode & S_IWOTH) {
        return Exposure::writableByOthers;
    }
    if ((status.st_mode & S_IWGRP) && !isOwnPrivateGroup(status.st_gid)) {
        return Exposure::writableByOthers;
    }
    // Execute bits count as well, so a folder with 0711 is graded readableByOthers.
    if (status.st_mode & (S_IRWXG | S_IRWXO)) {
        return Exposure::readableByOthers;
    }
    return Exposure::none;
}

QString describeAccess(const struct stat& status) {
    return QStringLiteral("mode %1, owner uid %2, group gid %3")
        .arg(octal(status.st_mode))
        .arg(status.st_uid)
        .arg(status.st_gid);
}

std::optional<AppError> makeFolder(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The missing folders, outermost first.
    QStringList missing;
    // Climbs until something exists: for /a/b/c where only /a exists, `missing` becomes /a/b,
    // /a/b/c, the order in which mkdir() needs them.
    for (QString current = absolute; !current.isEmpty() && current != QLatin1String("/");) {
        struct stat st {};
        if (::stat(QFile::encodeName(current).constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                return AppError::fromErrno(
                    ENOTDIR, QStringLiteral("The folder \"%1\" couldn't be created.").arg(path));
            }
            break;
        }
        missing.prepend(current);
        const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
        // A slash at index 0 means the parent is the root, and the empty string ends the loop.
        current = slash > 0 ? current.left(slash) : QString();
    }
    for (const QString& folder : missing) {
        const QByteArray name = QFile::encodeName(folder);
        // EEXIST is accepted, as another process may have made the folder since the loop above
        // looked.
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
            return AppError::fromErrno(
                errno, QStringLiteral("The folder \"%1\" couldn't be created.").arg(folder));
        }
        // The umask may have taken bits of the owner's too (0277 gives 0500).
        ::chmod(name.constData(), 0700);
    }
    return std::nullopt;
}

// Gives nothing when `path` is no folder, otherwise the grade left after the repair. A folder that
// others can write to is left as it is, and one whose chmod() fails stays readableByOthers, so the
// caller must look at the result.
std::optional<Exposure> secureFolder(const QString& path, struct stat* statusOut) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return std::nullopt;
    }
    Exposure found = exposure(st);
    if (found == Exposure::readableByOthers) {
        // Only the others' bits go: a folder that the user made read-only stays so.
        const mode_t privateMode = st.st_mode & S_IRWXU;
        if (::chmod(name.constData(), privateMode) == 0) {
            AppLogger::debug(QStringLiteral("the folder \"%1\" could be read by other users (%2); "
                                            "it was made private")
                                 .arg(path, describeAccess(st)));
            // Keeps the status given to the caller in step with the disk: 040755 becomes 040700.
            st.st_mode = (st.st_mode & ~07777) | privateMode;
            found = Exposure::none;
        }
    }
    if (statusOut) {
        *statusOut = st;
    }
    return found;
}

std::optional<QByteArray> readFile(const QString& path, AppError* error, bool* refused,
                                   qint64 maximumSize) {
    if (refused) {
        *refused = false;
    }
    struct stat st {};
    // The status comes from the open descriptor, so the grade, the fchmod() and the read all
    // concern the same file even if the path is replaced meanwhile.
    const int fd = FileIO::openRegularFile(path, st, error);
    if (fd < 0) {
        return std::nullopt;
    }
    const Exposure found = exposure(st);
    if (found == Exposure::writableByOthers) {
        ::close(fd);
        // Set for this case alone, which lets a caller tell a refusal from a file that is missing
        // or can't be read.
        if (refused) {
            *refused = true;
        }
        if (error) {
            error->description = QStringLiteral("The file \"%1\" was not read because other users "
                                                "can change it.")
                                     .arg(path);
            error->failureReason = describeAccess(st);
            error->code = EACCES;
            error->domain = QStringLiteral("NSPOSIXErrorDomain");
        }
        return std::nullopt;
    }
    // A failed fchmod() doesn't stop the read: others could see the contents but not alter them.
    if (found == Exposure::readableByOthers && ::fchmod(fd, ownBits(st)) == 0) {
        AppLogger::debug(QStringLiteral("the file \"%1\" could be read by other users (%2); it "
                                        "was made private")
                             .arg(path, describeAccess(st)));
    }
    auto data = FileIO::readOpenFile(fd, path, error, maximumSize);
    ::close(fd);
    return data;
}

bool prepareFile(const QString& path, AppError* error) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // With O_EXCL an existing name, even a dangling link, is never opened here; creating the file
    // early gives it 0600 before any data is written.
    if (::stat(name.constData(), &st) != 0) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
        return true; // a failure here is the writer's to report
    }
    if (!S_ISREG(st.st_mode)) {
        if (error) {
            error->description =
                QStringLiteral("The file \"%1\" couldn't be saved because it is not a regular "
                               "file.")
                    .arg(QFileInfo(path).fileName());
            error->failureReason = path;
            error->code = EINVAL;
            error->domain = QStringLiteral("NSPOSIXErrorDomain");
        }
        return false;
    }
    // 0644 becomes 0600 and 0444 becomes 0400.
    if (exposure(st) == Exposure::readableByOthers) {
        ::chmod(name.constData(), ownBits(st));
    }
    return true;
}

} // namespace PrivateFiles
