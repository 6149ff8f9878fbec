/*
 * Turns start at login on and off by writing or deleting one desktop entry, and reads the state
 * back from that same file. Enabling makes the folder, builds the text around the quoted
 * executable path, replaces the file atomically and then clears old temporaries; disabling unlinks
 * the entry. The state is not cached, so a change made by another program shows at the next
 * isEnabled(). The executable override is a plain static without a lock.
 */
#include "AutoLaunch.h"

#include "AppLogger.h"
#include "BuildConfig.h"
#include "FileIO.h"
#include "PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace {

constexpr int leftoverTemporaryAgeSeconds = 600;

QString& executableOverride() {
    static QString path;
    return path;
}

// Quotes one Exec argument as desktop entries require, then escapes it as a string value.
QString execArgument(const QString& argument) {
    // One of these characters, or an empty argument, forces quotes; a plain path such as
    // /usr/bin/app goes out unquoted.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    for (QChar c : argument) {
        if (reserved.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    QString quoted;
    if (needsQuotes) {
        quoted += QLatin1Char('"');
        for (QChar c : argument) {
            // These four stay special inside double quotes, so each gets a backslash: /opt/a$b
            // becomes "/opt/a\$b", and the doubling further down makes that "/opt/a\\$b".
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\')) {
                quoted += QLatin1Char('\\');
            }
            quoted += c;
        }
        quoted += QLatin1Char('"');
    } else {
        quoted = argument;
    }
    // A single percent sign would start a field code in Exec, so 50% is written as 50%%.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The value itself is a string: its backslashes are escaped once more.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // Must follow the doubling of backslashes, which would otherwise turn this \n into \\n.
    quoted.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return quoted;
}

// The value of a key in the "Desktop Entry" group, if the key is there.
std::optional<QString> entryValue(const QString& text, const QString& key) {
    bool inMainGroup = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            // Each header sets the flag anew, so keys of other groups, such as desktop actions,
            // are not taken for the entry's own.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup) {
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips lines with no equals sign (-1) and lines with an empty key (0).
        if (eq <= 0) {
            continue;
        }
        if (line.left(eq).trimmed() == key) {
            // The first match wins; a key with nothing after the equals sign gives an empty
            // string, not nullopt.
            return line.mid(eq + 1).trimmed();
        }
    }
    return std::nullopt;
}

} // namespace

QString AutoLaunch::autostartDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

QString AutoLaunch::desktopFilePath() {
    return autostartDirectory() + QLatin1Char('/') +
           QString::fromUtf8(BuildConfig::bundleIdentifier) + QStringLiteral(".desktop");
}

QString AutoLaunch::executablePath() {
    if (!executableOverride().isEmpty()) {
        return executableOverride();
    }
    return QCoreApplication::applicationFilePath();
}

void AutoLaunch::setExecutablePathOverride(const QString& path) {
    executableOverride() = path;
}

QString AutoLaunch::changeNotificationName() {
    return QStringLiteral("com.apple.loginItemsListDidChnage");
}

QString AutoLaunch::desktopEntry(const QString& executable) {
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Tarnwick\n");
    text += QStringLiteral("Comment=Runs your scripts from the tray\n");
    text += QStringLiteral("Exec=") + execArgument(executable) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + QString::fromUtf8(BuildConfig::bundleIdentifier) +
            QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    // Tray programs wait for the panel, or their icon finds no tray.
    text += QStringLiteral("X-GNOME-Autostart-Delay=3\n");
    text += QStringLiteral("X-KDE-autostart-after=panel\n");
    text += QStringLiteral("X-LXQt-Need-Tray=true\n");
    return text;
}

bool AutoLaunch::isEnabled() {
    // An entry that cannot be read counts as disabled, just like a missing one.
    const auto data = FileIO::readWholeFile(desktopFilePath());
    if (!data) {
        return false;
    }
    const QString text = QString::fromUtf8(*data);
    // A missing key becomes an empty string, which does not equal "true", so it does not disable
    // the entry.
    if (entryValue(text, QStringLiteral("Hidden"))
            .value_or(QString())
            .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    if (entryValue(text, QStringLiteral("X-GNOME-Autostart-enabled"))
            .value_or(QString())
            .compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    return true;
}

void AutoLaunch::setAutoLaunch(bool enabled) {
    const QString path = desktopFilePath();
    if (enabled) {
        // Folders that we create are the user's alone (0700); an existing one is left as it is.
        if (PrivateFiles::makeFolder(autostartDirectory())) {
            AppLogger::error(AppError{QStringLiteral("The autostart folder could not be created."),
                                      autostartDirectory(), 0, QStringLiteral("AutoLaunch")},
                             "setAutoLaunch(_:)", 31);
            return;
        }
        // The whole text is written anew, so a Hidden=true set by another program is gone after
        // enabling.
        if (auto error =
                FileIO::writeFileAtomically(path, desktopEntry(executablePath()).toUtf8())) {
            AppLogger::error(*error, "setAutoLaunch(_:)", 31);
        }
        // A write cut short by a crash leaves its temporary file; one this old is nobody's.
        FileIO::removeLeftoverTemporaries(path, leftoverTemporaryAgeSeconds);
        return;
    }
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one; the second test lets such a link be
    // removed too. The unlink below takes away the link itself, not its target.
    if (!info.exists() && !info.isSymLink()) {
        return;
    }
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        // Saved before the message is built, since calls made there may change errno.
        const int savedErrno = errno;
        AppLogger::error(
            AppError::fromErrno(savedErrno,
                                QStringLiteral("The autostart entry could not be removed.")),
            "setAutoLaunch(_:)", 31);
    }
}
