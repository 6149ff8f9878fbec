/*
 * Layers three maps of settings: command-line arguments win over the settings file, which wins
 * over registered defaults. Every change follows one path: take the effective values before,
 * change a layer, then let reportDifferences() emit `changed` for each key whose effective value
 * differs. Writes go through writable() and writeKey() and are then read back, so the map in
 * memory matches what the file watcher will read later. Arguments and registered defaults are
 * never written to the file by this code.
 */
#include "UserDefaults.h"

#include "AppLogger.h"
#include "BuildConfig.h"
#include "FileIO.h"
#include "PrivateFiles.h"
#include "SettingsFileLines.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>

namespace {

// Handing out the pointer by reference lets standard() fill it and resetStandard() empty it.
std::unique_ptr<UserDefaults>& standardInstance() {
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}

// Text is compared without case or outer spaces: "YES" and "0.5" are true, while "0", "on" and an
// empty text are false.
bool truthy(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool) {
        return v.toBool();
    }
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("yes") || s == QLatin1String("true")) {
        return true;
    }
    bool ok = false;
    const double number = s.toDouble(&ok);
    return ok && number != 0.0;
}

// QSettings reads almost anything as INI and would rewrite a damaged file on the next write,
// losing what it could not read. Only UTF-8 text made of sections, "key=value" lines and
// comments counts as a settings file.
bool looksLikeSettings(const QByteArray& data) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(data);
    // A NUL character is valid UTF-8, so the decoder alone would accept it.
    if (decoder.hasError() || text.contains(QChar(0))) {
        return false;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']'))) {
                return false;
            }
            continue;
        }
        // -1 means that the line has no '=', 0 that its key is empty, as in "=5"; either makes the
        // whole file count as damaged.
        if (line.indexOf(QLatin1Char('=')) <= 0) {
            return false;
        }
    }
    return true;
}

} // namespace

UserDefaults& UserDefaults::standard() {
    auto& instance = standardInstance();
    if (!instance) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        const QString file = dir + QLatin1Char('/') +
                             QString::fromUtf8(BuildConfig::bundleIdentifier) +
                             QStringLiteral(".conf");
        QStringList args;
        // Arguments are taken once, when the instance is made. A first call before the application
        // object exists leaves the argument layer empty until resetStandard().
        if (QCoreApplication::instance()) {
            args = QCoreApplication::arguments();
        }
        instance = std::make_unique<UserDefaults>(file, args);
    }
    return *instance;
}

// References got from standard() dangle after this, and connections to the old store end with it;
// the next standard() call reads everything afresh.
void UserDefaults::resetStandard() {
    standardInstance().reset();
}

UserDefaults::UserDefaults(const QString& filePath, const QStringList& arguments, QObject* parent)
    : QObject(parent), path(filePath), argumentDomain(parseArguments(arguments)) {
    persistent = readFile();
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, [this] { fileChanged(); });
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, [this] { fileChanged(); });
    watch();
}

UserDefaults::~UserDefaults() = default;

// A single-dash argument takes the next one as its value, whatever that looks like. From "app
// -lang de --x -n 5" come lang = "de" and n = "5"; "--x" is skipped, and a last argument without a
// follower is ignored.
QVariantMap UserDefaults::parseArguments(const QStringList& arguments) {
    QVariantMap domain;
    // The first argument is the program.
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg.size() > 1 && arg.startsWith(QLatin1Char('-')) &&
            !arg.startsWith(QLatin1String("--"))) {
            domain.insert(arg.mid(1), arguments.at(i + 1));
            ++i;
        }
    }
    return domain;
}

QVariantMap UserDefaults::readFile() const {
    QVariantMap values;
    const QFileInfo info(path);
    // exists() is false for a link whose target is missing, so the second test sends such a link
    // on to be logged as unreadable. A file that is simply absent is normal and gives no record.
    if (!info.exists() && !info.isSymLink()) {
        return values;
    }
    // Read without blocking, and only a regular file: QSettings would wait forever on a FIFO.
    AppError error;
    const auto raw = FileIO::readWholeFile(path, &error);
    if (!raw && info.exists() && !info.isFile()) {
        AppLogger::error(QStringLiteral("settings file is not a regular file: ") + path +
                         QStringLiteral(" (") + error.failureReason + QLatin1Char(')'));
        return values;
    }
    if (!raw) {
        AppLogger::error(QStringLiteral("settings file cannot be read: ") + path);
        return values;
    }
    const bool valid = looksLikeSettings(*raw);
    QSettings settings(path, QSettings::IniFormat);
    if (!valid || settings.status() != QSettings::NoError) {
        // Keep the unreadable file for the user instead of overwriting it on the next write.
        const QString aside =
            path + QStringLiteral(".corrupt-") +
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        // QFile::rename does not overwrite, so a file already set aside in the same second is kept
        // and the second record is logged instead.
        if (QFile::rename(path, aside)) {
            AppLogger::error(QStringLiteral("settings file is not valid, set aside as ") + aside);
        } else {
            AppLogger::error(QStringLiteral("settings file is not valid: ") + path);
        }
        return values;
    }
    for (const QString& key : settings.allKeys()) {
        values.insert(key, settings.value(key));
    }
    return values;
}

// Runs again after each read or write, because QFileSystemWatcher stops following a file that was
// removed or renamed. The folder is watched as well, so that a file created later is noticed.
void UserDefaults::watch() {
    const QFileInfo info(path);
    if (!watcher.files().isEmpty()) {
        watcher.removePaths(watcher.files());
    }
    if (info.exists()) {
        watcher.addPath(path);
    }
    if (QFileInfo::exists(info.absolutePath()) &&
        !watcher.directories().contains(info.absolutePath())) {
        watcher.addPath(info.absolutePath());
    }
}

// Inserts from the weakest layer to the strongest, each overwriting the one before. The order must
// agree with value(), which searches from the strongest down, or the signals would not match what
// readers get.
QVariantMap UserDefaults::effectiveValues() const {
    QVariantMap all = registration;
    for (auto it = persistent.cbegin(); it != persistent.cend(); ++it) {
        all.insert(it.key(), it.value());
    }
    for (auto it = argumentDomain.cbegin(); it != argumentDomain.cend(); ++it) {
        all.insert(it.key(), it.value());
    }
    return all;
}

void UserDefaults::reportDifferences(const QVariantMap& before) {
    // The loop below works on local copies, so a slot that changes the store during `changed` does
    // not disturb it.
    const QVariantMap after = effectiveValues();
    QSet<QString> keys;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        keys.insert(it.key());
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        keys.insert(it.key());
    }
    QStringList changedKeys(keys.begin(), keys.end());
    changedKeys.sort();
    for (const QString& key : changedKeys) {
        // value() gives an invalid QVariant for a missing key, so contains() is needed to tell
        // that from a key stored with an invalid value.
        if (before.value(key) != after.value(key) || before.contains(key) != after.contains(key)) {
            emit changed(key);
        }
    }
}

// Serves both watches. The folder's signal also comes for unrelated files, in which case the
// values read are the same and nothing is reported.
void UserDefaults::fileChanged() {
    const QVariantMap before = effectiveValues();
    persistent = readFile();
    watch();
    reportDifferences(before);
}

QVariant UserDefaults::value(const QString& key) const {
    if (auto it = argumentDomain.constFind(key); it != argumentDomain.cend()) {
        return *it;
    }
    if (auto it = persistent.constFind(key); it != persistent.cend()) {
        return *it;
    }
    return registration.value(key);
}

bool UserDefaults::contains(const QString& key) const {
    return argumentDomain.contains(key) || persistent.contains(key) || registration.contains(key);
}

bool UserDefaults::boolValue(const QString& key) const {
    const QVariant v = value(key);
    return v.isValid() && truthy(v);
}

// Empty both for a missing key and for a value that cannot become text; contains() tells whether
// the key is there.
QString UserDefaults::stringValue(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid() || !v.canConvert<QString>()) {
        return {};
    }
    return v.toString();
}

// The snapshot must come before the insert, or there would be no difference to report. A key also
// given as an argument keeps its effective value, so setting it emits nothing.
void UserDefaults::setValue(const QString& key, const QVariant& newValue) {
    const QVariantMap before = effectiveValues();
    persistent.insert(key, newValue);
    if (writable()) {
        writeKey(key, &newValue);
        // What the file now holds, in the types it reads back as, so that the watcher sees no
        // change. Without a file to write, the value holds for this session.
        persistent = readFile();
    }
    watch();
    reportDifferences(before);
}

// A registered default shows through again once the stored value is gone: with a default of 1 and
// a stored 2, `changed` is emitted and value() gives 1. Arguments are not affected.
void UserDefaults::removeValue(const QString& key) {
    const QVariantMap before = effectiveValues();
    persistent.remove(key);
    if (writable()) {
        writeKey(key, nullptr);
        persistent = readFile();
    }
    watch();
    reportDifferences(before);
}

// A null `newValue` removes the key. Callers run writable() first, since encode() needs the folder
// to exist for its scratch files.
void UserDefaults::writeKey(const QString& key, const QVariant* newValue) {
    // Only the key's own line changes: QSettings would write every key back in its own form
    // (a path with a comma, read as a list, as "a, b").
    const QString folder = QFileInfo(path).absolutePath();
    // A removal needs only the key's section and name.
    const std::optional<SettingsFileLines::Line> line =
        SettingsFileLines::encode(key, newValue ? *newValue : QVariant(QString()), folder);
    if (!line) {
        AppLogger::error(QStringLiteral("unable to write settings file ") + path);
        return;
    }
    AppError error;
    const bool exists = QFileInfo::exists(path);
    // A missing file counts as empty, but one that cannot be read ends the write, as writing then
    // would replace all its keys with this one.
    const std::optional<QByteArray> current =
        exists ? FileIO::readWholeFile(path, &error) : std::optional<QByteArray>(QByteArray());
    if (!current) {
        AppLogger::error(QStringLiteral("unable to write settings file ") + path +
                         QStringLiteral(": ") + error.failureReason);
        return;
    }
    const QByteArray updated =
        SettingsFileLines::withKey(*current, line->section, line->key,
                                   newValue ? std::optional<QByteArray>(line->text) : std::nullopt);
    if (const auto failed = FileIO::writeFileAtomically(path, updated)) {
        AppLogger::error(QStringLiteral("unable to write settings file ") + path +
                         QStringLiteral(": ") + failed->failureReason);
    }
}

// More than a test: it creates the missing folder and an empty file, so call it only when a write
// is to follow.
bool UserDefaults::writable() const {
    // The folder 0700 where it is created, and the file 0600 before QSettings writes it, which
    // then keeps that mode; nothing but a regular file is handed to QSettings, which would block
    // on a FIFO.
    if (const auto error = PrivateFiles::makeFolder(QFileInfo(path).absolutePath())) {
        AppLogger::error(QStringLiteral("unable to write settings file ") + path +
                         QStringLiteral(": ") + error->failureReason);
        return false;
    }
    AppError error;
    if (!PrivateFiles::prepareFile(path, &error)) {
        AppLogger::error(QStringLiteral("settings file is not a regular file, not writing it: ") +
                         path);
        return false;
    }
    return true;
}

// Merges into earlier defaults, a repeated key taking the newer value. Only keys that neither the
// file nor the arguments set can change their effective value here, so only those are reported.
void UserDefaults::registerDefaults(const QVariantMap& defaults) {
    const QVariantMap before = effectiveValues();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        registration.insert(it.key(), it.value());
    }
    reportDifferences(before);
}
