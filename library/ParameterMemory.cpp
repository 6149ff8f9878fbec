/*
 * Keeps the last form values of each script in a map and mirrors the map to one JSON file. The
 * constructor loads the file; a later change goes through save(), which turns the whole map into
 * text and hands it to a background writer. Before the writer replaces the file it calls
 * setAside(), which moves away a file that failed to load. loadFailed ties the two together:
 * load() sets it, setAside() clears it. The map has no lock, so its callers must share one thread.
 */
#include "ParameterMemory.h"

#include "AppConfig.h"
#include "AppLogger.h"
#include "BackgroundFileWriter.h"
#include "DamagedFile.h"
#include "JSONText.h"
#include "PrivateFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

namespace {

QString defaultPath() {
    const auto directory = AppConfig::applicationSupportDirectoryURL();
    // Without a data folder the path is empty; load() and save() then leave the disk alone, and
    // the values last as long as the object.
    return directory ? *directory + QLatin1Char('/') + QLatin1String(ParameterMemory::fileName)
                     : QString();
}

// The file's whole contents, or the reason it is not what it should be (no value quoted).
std::optional<QMap<QString, QMap<QString, QString>>> decode(const QByteArray& data,
                                                            QString* error) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(data.constData(), data.constData() + data.size());
    } catch (const nlohmann::json::exception& failure) {
        *error = JSONText::describeFailure(data, failure);
        return std::nullopt;
    }
    if (!document.is_object()) {
        *error = QStringLiteral("not an object of script ids");
        return std::nullopt;
    }
    // All or nothing: the map is returned once the whole document has passed, so one wrong value
    // refuses the file and no half-read map gets out.
    QMap<QString, QMap<QString, QString>> entries;
    for (auto script = document.begin(); script != document.end(); ++script) {
        if (!script.value().is_object()) {
            *error = QStringLiteral("the values of a script are not an object");
            return std::nullopt;
        }
        QMap<QString, QString>& values = entries[QString::fromStdString(script.key())];
        for (auto value = script.value().begin(); value != script.value().end(); ++value) {
            if (!value.value().is_string()) {
                *error = QStringLiteral("a value is not a text");
                return std::nullopt;
            }
            values.insert(QString::fromStdString(value.key()),
                          QString::fromStdString(value.value().get<std::string>()));
        }
    }
    return entries;
}

} // namespace

// The writer's callbacks use this object, so the writer is the last member: built after path and
// loadFailed, destroyed before them.
ParameterMemory::ParameterMemory(QString file)
    : path(file.isEmpty() ? defaultPath() : std::move(file)),
      writer(std::make_unique<BackgroundFileWriter>(
          [](const QString&, const AppError& error) {
              AppLogger::error(error, "ParameterMemory::save()", __LINE__);
          },
          [this](const QString& target) { return setAside(target, nullptr); })) {
    load();
}

ParameterMemory::~ParameterMemory() {
    writer->waitUntilWritten();
}

bool ParameterMemory::load() {
    entries.clear();
    lastLoadError.clear();
    loadFailed = false;
    // A missing file is a plain first start, not a failure. A link whose target is gone is not
    // taken as missing: exists() is false for it but isSymLink() is true, so reading it is tried.
    if (path.isEmpty() || (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())) {
        return true;
    }
    AppError error;
    bool refused = false;
    const std::optional<QByteArray> data = PrivateFiles::readFile(path, &error, &refused);
    // Starts as the reason the read failed; decode() puts its own there when the file was read but
    // its contents are not as expected.
    QString reason = error.failureReason;
    std::optional<QMap<QString, QMap<QString, QString>>> decoded;
    if (data) {
        decoded = decode(*data, &reason);
    }
    if (!decoded) {
        // The map is empty now, so a save would lose what the file holds; the flag makes
        // setAside() move the file first.
        loadFailed = true;
        lastLoadError = QStringLiteral("The last values of the parameter forms couldn't be read. "
                                       "\u201C%1\u201D, %2")
                            .arg(path, reason);
        AppLogger::error(lastLoadError);
        return false;
    }
    entries = std::move(*decoded);
    return true;
}

QMap<QString, QString> ParameterMemory::values(const QString& scriptId) const {
    return entries.value(scriptId);
}

void ParameterMemory::setValues(const QString& scriptId, const QMap<QString, QString>& values) {
    // An unknown script reads as an empty map, so giving it no values is no change and causes no
    // write.
    if (scriptId.isEmpty() || entries.value(scriptId) == values) {
        return;
    }
    if (values.isEmpty()) {
        entries.remove(scriptId);
    } else {
        entries.insert(scriptId, values);
    }
    save();
}

void ParameterMemory::remove(const QString& scriptId) {
    if (entries.remove(scriptId) > 0) {
        save();
    }
}

void ParameterMemory::flush() {
    writer->waitUntilWritten();
}

void ParameterMemory::save() {
    if (path.isEmpty()) {
        return;
    }
    nlohmann::json document = nlohmann::json::object();
    for (auto script = entries.begin(); script != entries.end(); ++script) {
        nlohmann::json values = nlohmann::json::object();
        for (auto value = script->begin(); value != script->end(); ++value) {
            values[value.key().toStdString()] = value.value().toStdString();
        }
        document[script.key().toStdString()] = std::move(values);
    }
    // Invalid UTF-8 becomes the replacement character; by default dump() would throw on it.
    const std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    writer->write(path, QByteArray(text.data(), qsizetype(text.size())));
}

bool ParameterMemory::setAsideUnreadableFile(QString* asidePath) {
    return path.isEmpty() || setAside(path, asidePath);
}

bool ParameterMemory::setAside(const QString& target, QString* asidePath) {
    if (loadFailed.load() && QFileInfo::exists(target)) {
        const std::optional<QString> aside = DamagedFile::setAside(
            target, QStringLiteral("the last parameter values could not be loaded; set aside as "),
            QStringLiteral("the last parameter values could not be loaded and cannot be set "
                           "aside; not saving over "));
        if (!aside) {
            // The flag stays set, so a later write tries the move again before it may replace
            // anything.
            return false;
        }
        if (asidePath) {
            *asidePath = *aside;
        }
    }
    loadFailed = false;
    return true;
}
