#include "Bookmark.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr quint32 magic = 0x54574246; // "TWBF"
// Version 1: path, device, inode. Version 2 adds the birth time, because file systems hand a
// freed inode number to the next new file: an inode alone does not tell a rename from a new file.
// Version 3 adds whether the path was a symbolic link, and the link's target path: a plain file
// swapped for a link must not be written through it.
constexpr quint8 version = 3;

enum class LinkState : quint8 { plainFile = 0, link = 1, unknown = 2 };

struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    bool hasBirthTime = false;
    qint64 birthSeconds = 0;
    quint32 birthNanoseconds = 0;

    bool sameFile(const Identity& other) const {
        if (device != other.device || inode != other.inode) {
            return false;
        }
        if (hasBirthTime && other.hasBirthTime) {
            return birthSeconds == other.birthSeconds && birthNanoseconds == other.birthNanoseconds;
        }
        return true;
    }
};

// The identity of the file at `path`; links are followed unless `followLinks` is false, and then
// only a plain file answers.
std::optional<Identity> identityOf(const QString& path, bool followLinks = true) {
    struct statx stx {};
    const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), flags,
                STATX_TYPE | STATX_INO | STATX_BTIME, &stx) != 0) {
        return std::nullopt;
    }
    if (!followLinks && !S_ISREG(stx.stx_mode)) {
        return std::nullopt;
    }
    Identity identity;
    identity.device = (static_cast<quint64>(stx.stx_dev_major) << 32) | stx.stx_dev_minor;
    identity.inode = stx.stx_ino;
    if (stx.stx_mask & STATX_BTIME) {
        identity.hasBirthTime = true;
        identity.birthSeconds = stx.stx_btime.tv_sec;
        identity.birthNanoseconds = stx.stx_btime.tv_nsec;
    }
    return identity;
}

bool isSymbolicLink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

AppError bookmarkError(const QString& description, const QString& reason) {
    AppError e;
    e.description = description;
    e.failureReason = reason;
    e.domain = QStringLiteral("NSCocoaErrorDomain");
    e.code = 259;
    return e;
}

AppError noSuchFile(const QString& path) {
    AppError error = AppError::fromErrno(
        ENOENT, QStringLiteral("The file \"%1\" couldn't be opened because there is no such file.")
                    .arg(QFileInfo(path).fileName()));
    error.domain = QStringLiteral("NSCocoaErrorDomain");
    error.code = 260;
    return error;
}

struct Stored {
    QString path;
    Identity identity;
    LinkState linkState = LinkState::unknown;
    QString linkTarget;
};

std::optional<Stored> decode(const QByteArray& data, AppError* error) {
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 readMagic = 0;
    quint8 readVersion = 0;
    Stored stored;
    in >> readMagic >> readVersion;
    if (in.status() != QDataStream::Ok || readMagic != magic || readVersion < 1 ||
        readVersion > version) {
        if (error) {
            *error = bookmarkError(
                QStringLiteral(
                    "The file couldn't be opened because it isn't in the correct format."),
                QStringLiteral("The bookmark data is not a file reference."));
        }
        return std::nullopt;
    }
    in >> stored.path >> stored.identity.device >> stored.identity.inode;
    if (readVersion >= 2) {
        quint8 hasBirth = 0;
        in >> hasBirth >> stored.identity.birthSeconds >> stored.identity.birthNanoseconds;
        stored.identity.hasBirthTime = hasBirth != 0;
    }
    if (readVersion >= 3) {
        quint8 state = 0;
        in >> state >> stored.linkTarget;
        stored.linkState = state == 1 ? LinkState::link : LinkState::plainFile;
    }
    if (in.status() != QDataStream::Ok || stored.path.isEmpty()) {
        if (error) {
            *error = bookmarkError(
                QStringLiteral(
                    "The file couldn't be opened because it isn't in the correct format."),
                QStringLiteral("The bookmark data is truncated."));
        }
        return std::nullopt;
    }
    return stored;
}

// The path is a link now: follow it only when the reference allows it.
Bookmark::Resolution resolveLink(const Stored& stored) {
    Bookmark::Resolution resolution;
    resolution.path = stored.path;
    const QString target = QFileInfo(stored.path).canonicalFilePath();
    const auto current = identityOf(stored.path);
    const bool sameFile = current && current->sameFile(stored.identity);
    bool followed = false;
    switch (stored.linkState) {
    case LinkState::link:
        // The same file, or the file at the same target path (saved by replacing it).
        followed = current && (sameFile || (!target.isEmpty() && target == stored.linkTarget));
        break;
    case LinkState::unknown:
        // An older reference recorded the identity through the link: the same file is safe.
        followed = sameFile;
        break;
    case LinkState::plainFile:
        followed = false;
        break;
    }
    if (!followed) {
        resolution.replacedByLink = current.has_value() || stored.linkState != LinkState::link;
        return resolution;
    }
    resolution.filePath = target;
    resolution.isStale = !sameFile || stored.linkState != LinkState::link;
    return resolution;
}

} // namespace

std::optional<QByteArray> Bookmark::create(const QString& path, AppError* error) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto identity = identityOf(absolute);
    if (!identity) {
        if (error) {
            *error = AppError::fromErrno(
                errno,
                QStringLiteral("The file \"%1\" couldn't be opened because there is no such file.")
                    .arg(QFileInfo(path).fileName()));
        }
        return std::nullopt;
    }
    const bool link = isSymbolicLink(absolute);
    const QString target = link ? QFileInfo(absolute).canonicalFilePath() : QString();
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << magic << version << absolute << identity->device << identity->inode
        << static_cast<quint8>(identity->hasBirthTime) << identity->birthSeconds
        << identity->birthNanoseconds
        << static_cast<quint8>(link ? LinkState::link : LinkState::plainFile) << target;
    return data;
}

std::optional<Bookmark::Resolution> Bookmark::resolve(const QByteArray& data, AppError* error) {
    const auto stored = decode(data, error);
    if (!stored) {
        return std::nullopt;
    }

    if (isSymbolicLink(stored->path)) {
        Resolution resolution = resolveLink(*stored);
        if (resolution.replacedByLink || !resolution.filePath.isEmpty()) {
            return resolution;
        }
        // A link that leads nowhere now: as good as a deleted file.
        if (error) {
            *error = noSuchFile(stored->path);
        }
        return std::nullopt;
    }
    if (const auto current = identityOf(stored->path)) {
        // A link made into a plain file is followed as a plain file; the next reference says so.
        const bool wasLink = stored->linkState == LinkState::link;
        return Resolution{stored->path, wasLink || !current->sameFile(stored->identity),
                          stored->path, false};
    }

    // Renamed within its folder: the same device and inode under another name (plain files only:
    // a link there leads to some other place).
    const QFileInfo former(stored->path);
    const QDir folder = former.absoluteDir();
    const QStringList entries =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        const QString candidate = folder.absoluteFilePath(entry);
        const auto identity = identityOf(candidate, false);
        if (identity && identity->sameFile(stored->identity)) {
            return Resolution{candidate, true, candidate, false};
        }
    }
    if (error) {
        *error = noSuchFile(stored->path);
    }
    return std::nullopt;
}

QString Bookmark::storedPath(const QByteArray& data) {
    const auto stored = decode(data, nullptr);
    return stored ? stored->path : QString();
}
