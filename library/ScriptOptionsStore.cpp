/*
 * Keeps the script options in memory and mirrors them to one JSON file. Lookups read the list; a
 * change edits it and ends in save(), which raises the revision and hands the encoded list to the
 * background writer. The flag loadFailed links loading and saving: load() sets it when the file
 * cannot be used, and prepareWrite(), called back by the writer, then has that file set aside
 * before it is replaced.
 */
#include "ScriptOptionsStore.h"

#include "AppConfig.h"
#include "AppLogger.h"
#include "BackgroundFileWriter.h"
#include "DamagedFile.h"
#include "FileIO.h"
#include "PrivateFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

QString defaultPath() {
    const auto directory = AppConfig::applicationSupportDirectoryURL();
    return directory ? *directory + QLatin1Char('/') + QLatin1String(ScriptOptionsStore::fileName)
                     : QString();
}

} // namespace

ScriptOptionsStore::ScriptOptionsStore(QString file)
    : path(file.isEmpty() ? defaultPath() : std::move(file)),
      writer(std::make_unique<BackgroundFileWriter>(
          [](const QString&, const AppError& error) {
              AppLogger::error(error, "ScriptOptionsStore::save()", __LINE__);
          },
          [this](const QString& target) { return prepareWrite(target); })) {
    load();
}

ScriptOptionsStore::~ScriptOptionsStore() {
    // A pending write calls back into prepareWrite() on this object, so it has to finish while the
    // members still exist.
    writer->waitUntilWritten();
}

bool ScriptOptionsStore::load() {
    entries.clear();
    lastLoadError.clear();
    loadFailed = false;
    // exists() follows links, so a dangling symbolic link looks missing to it; the second test
    // sends such a link on to the read instead of taking it for an empty store.
    if (path.isEmpty() || (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())) {
        return true;
    }
    AppError error;
    bool refused = false;
    std::optional<QByteArray> data = PrivateFiles::readFile(path, &error, &refused);
    std::optional<std::vector<ScriptOptions>> decoded;
    if (data) {
        decoded = ScriptOptions::decode(*data, &error);
    }
    // Reached by a failed read as well as a failed decode. The list stays empty, and loadFailed
    // records that this emptiness is not what the file holds.
    if (!decoded) {
        loadFailed = true;
        error.failureReason = QStringLiteral("\u201C%1\u201D, %2").arg(path, error.failureReason);
        lastLoadError = error.description + QLatin1Char(' ') + error.failureReason;
        AppLogger::error(error, "ScriptOptionsStore::load()", __LINE__);
        return false;
    }
    entries = std::move(*decoded);
    revision.set(revision.value() + 1);
    return true;
}

bool ScriptOptionsStore::optionsKnown() {
    return !loadFailed.load() || load();
}

ScriptOptions ScriptOptionsStore::options(const QString& scriptId) const {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const ScriptOptions& e) { return e.id == scriptId; });
    if (found != entries.end()) {
        return *found;
    }
    ScriptOptions none;
    none.id = scriptId;
    return none;
}

void ScriptOptionsStore::setOptions(ScriptOptions options) {
    if (options.id.isEmpty()) {
        return;
    }
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const ScriptOptions& e) { return e.id == options.id; });
    // Defaults are stored as absence: setting them erases the entry, and with none to erase there
    // is neither a write nor a new revision.
    if (options.isDefault()) {
        if (found == entries.end()) {
            return;
        }
        entries.erase(found);
    } else if (found != entries.end()) {
        *found = std::move(options);
    } else {
        entries.push_back(std::move(options));
    }
    save();
}

void ScriptOptionsStore::remove(const QString& scriptId) {
    if (std::erase_if(entries, [&](const ScriptOptions& e) { return e.id == scriptId; }) > 0) {
        save();
    }
}

void ScriptOptionsStore::duplicate(const QString& fromId, const QString& toId) {
    // A source without an entry yields defaults, so setOptions() then drops whatever toId had.
    ScriptOptions copy = options(fromId);
    copy.id = toId;
    setOptions(std::move(copy));
}

void ScriptOptionsStore::flush() {
    writer->waitUntilWritten();
}

void ScriptOptionsStore::save() {
    revision.set(revision.value() + 1);
    if (path.isEmpty()) {
        return;
    }
    // Encoded before the hand-over, so the writer gets finished bytes and does not read entries
    // while they change.
    writer->write(path, ScriptOptions::encode(entries));
}

bool ScriptOptionsStore::setAsideUnreadableFile(QString* asidePath) {
    return path.isEmpty() || setAside(path, asidePath);
}

bool ScriptOptionsStore::prepareWrite(const QString& target) {
    return setAside(target, nullptr);
}

bool ScriptOptionsStore::setAside(const QString& target, QString* asidePath) {
    if (loadFailed.load() && QFileInfo::exists(target)) {
        const std::optional<QString> aside = DamagedFile::setAside(
            target,
            QStringLiteral("script options could not be loaded; the file was set aside as "),
            QStringLiteral("script options could not be loaded and cannot be set aside; not "
                           "saving over "));
        // loadFailed stays true here, so the next save tries again to move the file.
        if (!aside) {
            return false;
        }
        if (asidePath) {
            *asidePath = *aside;
        }
    }
    loadFailed = false;
    return true;
}
