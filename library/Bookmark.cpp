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
constexpr quint8 version = 2;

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

std::optional<Identity> identityOf(const QString& path) {
    struct statx stx {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_INO | STATX_BTIME, &stx) !=
        0) {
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

AppError bookmarkError(const QString& description, const QString& reason) {
    AppError e;
    e.description = description;
    e.failureReason = reason;
    e.domain = QStringLiteral("NSCocoaErrorDomain");
    e.code = 259;
    return e;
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
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << magic << version << absolute << identity->device << identity->inode
        << static_cast<quint8>(identity->hasBirthTime) << identity->birthSeconds
        << identity->birthNanoseconds;
    return data;
}

std::optional<Bookmark::Resolution> Bookmark::resolve(const QByteArray& data, AppError* error) {
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 readMagic = 0;
    quint8 readVersion = 0;
    QString path;
    Identity stored;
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
    in >> path >> stored.device >> stored.inode;
    if (readVersion >= 2) {
        quint8 hasBirth = 0;
        in >> hasBirth >> stored.birthSeconds >> stored.birthNanoseconds;
        stored.hasBirthTime = hasBirth != 0;
    }
    if (in.status() != QDataStream::Ok || path.isEmpty()) {
        if (error) {
            *error = bookmarkError(
                QStringLiteral(
                    "The file couldn't be opened because it isn't in the correct format."),
                QStringLiteral("The bookmark data is truncated."));
        }
        return std::nullopt;
    }

    if (const auto current = identityOf(path)) {
        return Resolution{path, !current->sameFile(stored)};
    }

    // Renamed within its folder: the same device and inode under another name.
    const QFileInfo former(path);
    const QDir folder = former.absoluteDir();
    const QStringList entries =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        const QString candidate = folder.absoluteFilePath(entry);
        const auto identity = identityOf(candidate);
        if (identity && identity->sameFile(stored)) {
            return Resolution{candidate, true};
        }
    }
    if (error) {
        *error = AppError::fromErrno(
            ENOENT,
            QStringLiteral("The file \"%1\" couldn't be opened because there is no such file.")
                .arg(former.fileName()));
        error->domain = QStringLiteral("NSCocoaErrorDomain");
        error->code = 260;
    }
    return std::nullopt;
}
