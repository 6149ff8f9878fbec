#include "Bookmark.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

namespace {

constexpr quint32 magic = 0x54574246; // "TWBF"
constexpr quint8 version = 1;

struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
};

std::optional<Identity> identityOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return std::nullopt;
    }
    return Identity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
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
    out << magic << version << absolute << identity->device << identity->inode;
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
    if (in.status() != QDataStream::Ok || readMagic != magic || readVersion != version) {
        if (error) {
            *error = bookmarkError(
                QStringLiteral(
                    "The file couldn't be opened because it isn't in the correct format."),
                QStringLiteral("The bookmark data is not a file reference."));
        }
        return std::nullopt;
    }
    in >> path >> stored.device >> stored.inode;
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
        const bool same = current->device == stored.device && current->inode == stored.inode;
        return Resolution{path, !same};
    }

    // Renamed within its folder: the same device and inode under another name.
    const QFileInfo former(path);
    const QDir folder = former.absoluteDir();
    const QStringList entries =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        const QString candidate = folder.absoluteFilePath(entry);
        const auto identity = identityOf(candidate);
        if (identity && identity->device == stored.device && identity->inode == stored.inode) {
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
