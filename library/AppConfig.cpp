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

const QString overrideKey = QStringLiteral("CUSTOM_APPLICATION_SUPPORT_DIRECTORY");

// The key's value as written in a settings file, undoing the file's quoting and escapes. QSettings
// reads a text with commas as a list and drops the blanks around them, so a path with a comma can
// only be had from the line itself.
std::optional<QString> rawSettingsValue(const QString& file, const QString& key) {
    QFile settings(file);
    if (!settings.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    bool general = true; // keys before any section belong to [General]
    const QStringList lines = QString::fromUtf8(settings.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            general = line == QLatin1String("[General]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!general || equals <= 0 || line.left(equals).trimmed() != key) {
            continue;
        }
        const QString value = line.mid(equals + 1).trimmed();
        QString text;
        for (qsizetype i = 0; i < value.size(); ++i) {
            const QChar c = value.at(i);
            if (c == QLatin1Char('"')) {
                continue;
            }
            if (c == QLatin1Char('\\') && i + 1 < value.size()) {
                const QChar next = value.at(++i);
                text += next == QLatin1Char('n')   ? QChar(QLatin1Char('\n'))
                        : next == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                                                   : next;
                continue;
            }
            text += c;
        }
        return text;
    }
    return std::nullopt;
}

// The override as text, whatever type the store made of it; nothing when it is no text at all.
std::optional<QString> overrideText(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) {
        return value.toString();
    }
    if (value.typeId() == QMetaType::QStringList) {
        if (auto raw = rawSettingsValue(UserDefaults::standard().filePath(), overrideKey)) {
            return raw;
        }
        return value.toStringList().join(QLatin1Char(','));
    }
    if (value.typeId() == QMetaType::QByteArray) {
        return QString::fromUtf8(value.toByteArray());
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> AppConfig::applicationSupportDirectoryURL() {
    return resolveDataDirectory(nullptr);
}

std::optional<QString> AppConfig::dataDirectoryProblem() {
    QString problem;
    // A folder that others can change is not used either, but that is told in the window (a
    // stored-data notice), so it stops nothing here.
    if (resolveDataDirectory(&problem) || problem.isEmpty()) {
        return std::nullopt;
    }
    return problem;
}

std::optional<QString> AppConfig::resolveDataDirectory(QString* problem) {
    QString base;
    const QVariant custom = UserDefaults::standard().value(overrideKey);
    if (custom.isValid()) {
        const auto text = overrideText(custom);
        if (!text || text->trimmed().isEmpty()) {
            // Never another folder instead: the user would read and write a library they did
            // not choose.
            const QString reason =
                QStringLiteral("the setting %1 is %2, not a folder path; no data folder is used")
                    .arg(overrideKey, text ? QStringLiteral("empty")
                                           : QStringLiteral("of the type ") +
                                                 QString::fromLatin1(custom.metaType().name()));
            AppLogger::error(QStringLiteral("applicationSupportDirectoryURL: ") + reason);
            if (problem) {
                *problem = reason;
            }
            return std::nullopt;
        }
        base = expandTilde(*text);
        AppLogger::info(QStringLiteral("Custom application folder : ") + base);
    } else {
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty()) {
            if (problem) {
                *problem = QStringLiteral("there is no folder for the user's data");
            }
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
        if (problem) {
            *problem = QStringLiteral("the data folder %1 cannot be created (%2)")
                           .arg(directory, error.failureReason);
        }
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
