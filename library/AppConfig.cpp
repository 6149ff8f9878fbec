#include "AppConfig.h"

#include "AppLogger.h"
#include "BuildConfig.h"
#include "PrivateFiles.h"
#include "StoredDataNotices.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString& resourcesOverride() {
    static QString path;
    return path;
}

QString expandTilde(const QString& path) {
    if (!path.startsWith(QLatin1Char('~'))) {
        return path;
    }
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    QString home;
    if (user.isEmpty()) {
        home = QDir::homePath();
    } else if (const passwd* pw = ::getpwnam(user.toLocal8Bit().constData())) {
        home = QString::fromLocal8Bit(pw->pw_dir);
    } else {
        return path; // an unknown user: left as it is
    }
    return home + rest;
}

} // namespace

std::optional<QString> AppConfig::applicationSupportDirectoryURL() {
    QString base;
    const QString custom = UserDefaults::standard().stringValue(
        QStringLiteral("CUSTOM_APPLICATION_SUPPORT_DIRECTORY"));
    if (!custom.isEmpty()) {
        base = expandTilde(custom);
        AppLogger::info(QStringLiteral("Custom application folder : ") + base);
    } else {
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty()) {
            return std::nullopt;
        }
    }
    const QString directory =
        base + QLatin1Char('/') + QString::fromUtf8(BuildConfig::bundleIdentifier);
    // Created 0700: the library and the hot keys are the user's alone, whatever the umask.
    const auto created = PrivateFiles::makeFolder(directory);
    const auto exposure = created ? std::nullopt : PrivateFiles::secureFolder(directory);
    if (!exposure) {
        AppError error;
        error.description = QStringLiteral("You can’t save the file “%1” because the volume is "
                                           "read only or the folder cannot be created.")
                                .arg(QString::fromUtf8(BuildConfig::bundleIdentifier));
        error.failureReason = created ? created->failureReason : QStringLiteral("Not a directory");
        error.code = created ? created->code : ENOTDIR;
        error.domain = QStringLiteral("NSPOSIXErrorDomain");
        AppLogger::error(error, "applicationSupportDirectoryURL", __LINE__);
        return std::nullopt;
    }
    if (*exposure == PrivateFiles::Exposure::writableByOthers) {
        // Anyone who can write here could plant a script that a hot key then runs: the folder is
        // not used, and the user is told once.
        if (StoredDataNotices::add(StoredDataNotices::folderOpenToOthers(directory))) {
            struct stat st {};
            ::stat(QFile::encodeName(directory).constData(), &st);
            AppError error;
            error.description = QStringLiteral("The data folder “%1” is not used because other "
                                               "users can change it.")
                                    .arg(directory);
            error.failureReason = PrivateFiles::describeAccess(st);
            error.code = EACCES;
            error.domain = QStringLiteral("NSPOSIXErrorDomain");
            AppLogger::error(error, "applicationSupportDirectoryURL", __LINE__);
        }
        return std::nullopt;
    }
    return directory;
}

QString AppConfig::resourcesDirectory() {
    if (!resourcesOverride().isEmpty()) {
        return resourcesOverride();
    }
    if (QCoreApplication::instance()) {
        // Installed under a prefix: <prefix>/bin/tarnwick and <prefix>/share/tarnwick.
        const QString installed =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tarnwick");
        if (QFileInfo(installed).isDir()) {
            return QDir::cleanPath(installed);
        }
    }
    // Running from the build tree: the resources of the source tree it was built from.
    const QString source = QString::fromUtf8(BuildConfig::sourceDir) + QStringLiteral("/resources");
    if (QFileInfo(source + QStringLiteral("/BuiltIn Scripts")).isDir()) {
        return source;
    }
    return QString::fromUtf8(BuildConfig::installedDataDir);
}

void AppConfig::setResourcesDirectoryOverride(const QString& path) {
    resourcesOverride() = path;
}

std::optional<QString> AppConfig::builtInScriptsURL() {
    const QString resources = resourcesDirectory();
    if (resources.isEmpty()) {
        return std::nullopt;
    }
    return resources + QStringLiteral("/BuiltIn Scripts");
}
