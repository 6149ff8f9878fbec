/*
 * Keeps the ordered list of scripts, filled from the user's JSON library file and the built-in
 * scripts folder. A change reaches the follower, which starts a one-shot timer; when that fires,
 * saveScripts copies the user's records and the writer thread turns them into JSON. A load touches
 * the list only after decoding has ended, and one that fails on an existing file raises
 * loadFailed. The writer thread reads that flag in prepareWrite and moves the unreadable file
 * aside before replacing it. Built-in scripts go ahead of the user's records and are left out of
 * saves.
 */
#include "ScriptsManager.h"

#include "AppConfig.h"
#include "AppLogger.h"
#include "BackgroundFileWriter.h"
#include "FileIO.h"
#include "JSONText.h"
#include "PlistNesting.h"
#include "PrivateFiles.h"
#include "RecordChangeFollower.h"
#include "StoredDataNotices.h"
#include "TextReader.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <plist/plist.h>

namespace {

const QString libraryFileName = QStringLiteral("Tarnwick.json");

AppError dataError(const QString& description, const QString& reason) {
    AppError e;
    e.description = description;
    e.failureReason = reason;
    e.code = 4864;
    e.domain = QStringLiteral("NSCocoaErrorDomain");
    return e;
}

struct PlistDeleter {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistHandle = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

QString plistString(plist_t node) {
    // With its length: a text holding a zero byte makes libplist's copying getter abort.
    uint64_t length = 0;
    const char* value = plist_get_string_ptr(node, &length);
    return value ? QString::fromUtf8(value, static_cast<qsizetype>(length)) : QString();
}

// Answers the dictionary when the root maps text to (text to text), nothing otherwise.
std::optional<BuiltInIDs> readIDs(plist_t root) {
    // Nodes met here are borrowed from the root and must not be freed, while the iterators and
    // keys are allocated for the caller and are released with free.
    if (plist_get_node_type(root) != PLIST_DICT) {
        return std::nullopt;
    }
    BuiltInIDs ids;
    plist_dict_iter outer = nullptr;
    plist_dict_new_iter(root, &outer);
    bool valid = true;
    for (;;) {
        char* key = nullptr;
        plist_t entry = nullptr;
        plist_dict_next_item(root, outer, &key, &entry);
        if (!entry) {
            free(key);
            break;
        }
        const QString name = QString::fromUtf8(key);
        free(key);
        // One entry of the wrong type rejects the whole list: valid turns false and the loop is
        // left by break, not return, so that the iterator is still freed below.
        if (plist_get_node_type(entry) != PLIST_DICT) {
            valid = false;
            break;
        }
        QMap<QString, QString> inner;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(entry, &it);
        for (;;) {
            char* innerKey = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(entry, it, &innerKey, &value);
            if (!value) {
                free(innerKey);
                break;
            }
            const QString k = QString::fromUtf8(innerKey);
            free(innerKey);
            if (plist_get_node_type(value) != PLIST_STRING) {
                valid = false;
                break;
            }
            inner.insert(k, plistString(value));
        }
        free(it);
        if (!valid) {
            break;
        }
        ids.insert(name, inner);
    }
    free(outer);
    if (!valid) {
        return std::nullopt;
    }
    return ids;
}

} // namespace

ScriptsManager& ScriptsManager::shared() {
    static ScriptsManager manager;
    return manager;
}

// The timer belongs to the thread that makes the manager, and delayed saves run there. The second
// callback given to the writer runs on the writer's thread, which is why loadFailed is atomic.
ScriptsManager::ScriptsManager()
    : saveTimer(std::make_unique<QTimer>()),
      writer(std::make_unique<BackgroundFileWriter>(
          [](const QString&, const AppError& error) {
              AppLogger::error(error, "saveScripts()", __LINE__);
          },
          [this](const QString& path) { return prepareWrite(path); })) {
    saveTimer->setSingleShot(true);
    saveTimer->setInterval(saveDelayMs);
    saveTimer->callOnTimeout([this] { saveScripts(); });
    follower = std::make_unique<RecordChangeFollower>(scripts, [this] {
        if (!loading) {
            scheduleSave();
        }
    });
}

ScriptsManager::~ScriptsManager() {
    flushSaves();
}

// The sorting compares UTF-32 values because QString's own order compares UTF-16 units. An emoji
// such as U+1F600 starts with the unit D83D and would come before U+FF5E there, but by code point
// it comes after it. Scripts without a category are skipped, and a name shared by several scripts
// appears once.
QStringList ScriptsManager::categories() const {
    QStringList result;
    QSet<QString> seen;
    for (const auto& script : scripts.value()) {
        const QString category = script->category();
        if (!category.isEmpty() && !seen.contains(category)) {
            seen.insert(category);
            result << category;
        }
    }
    // Plain code-point order, not locale order.
    std::sort(result.begin(), result.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return result;
}

ScriptPtr ScriptsManager::addNewScript() {
    auto script = Script::create(QStringLiteral("New Script"), QString(), false);
    scripts.modify([&](ScriptList& list) { list.append(script); });
    saveScripts();
    return script;
}

// An index below 0 or at or past the end appends. Otherwise the records keep their own order: x
// and y inserted at 1 into [a, b] land at 1 and 2 and give [a, x, y, b]. The whole group goes in
// within one modify, and one save follows even when records is empty.
void ScriptsManager::insert(const ScriptList& records, int index) {
    scripts.modify([&](ScriptList& list) {
        if (index < 0 || index >= list.size()) {
            list.append(records);
        } else {
            for (qsizetype i = 0; i < records.size(); ++i) {
                list.insert(index + i, records.at(i));
            }
        }
    });
    saveScripts();
}

ScriptPtr ScriptsManager::script(const QString& id) const {
    for (const auto& script : scripts.value()) {
        if (script->id() == id) {
            return script;
        }
    }
    return nullptr;
}

void ScriptsManager::loadScripts(bool removing) {
    const auto directory = AppConfig::applicationSupportDirectoryURL();
    if (!directory) {
        AppLogger::error(QStringLiteral("database file is nil"));
        return;
    }
    const QString path = *directory + QLatin1Char('/') + libraryFileName;
    lastLoadError.clear();
    AppError error;
    bool refused = false;
    const auto data = PrivateFiles::readFile(path, &error, &refused);
    // QFileInfo::exists follows a symbolic link, so a link whose target is gone needs the second
    // test to count as there. With no file at all the flag ends false and the next save has
    // nothing to move.
    if (!data) {
        // A file that exists but cannot be read must survive the next save.
        loadFailed = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
        if (refused && setsAsideUnsafeFiles) {
            error.failureReason += StoredDataNotices::setAside(path);
        } else if (refused) {
            error.failureReason += QStringLiteral("; it is left in place, for Tarnwick to set "
                                                  "aside and tell at its next start");
        }
        lastLoadError =
            error.description + QStringLiteral(" (") + error.failureReason + QLatin1Char(')');
        AppLogger::error(error, "loadScripts(removing:)", __LINE__);
        return;
    }
    ScriptList decoded;
    QString reason;
    bool ok = false;
    try {
        const auto document =
            nlohmann::json::parse(data->constData(), data->constData() + data->size());
        if (!document.is_array()) {
            reason = QStringLiteral("Expected to decode Array but found another type.");
        } else {
            ok = true;
            for (std::size_t index = 0; index < document.size(); ++index) {
                auto script = Script::decode(document[index], &reason);
                if (!script) {
                    ok = false;
                    const auto offset = JSONText::elementOffset(*data, qsizetype(index));
                    reason = QStringLiteral("record %1 at %2: %3")
                                 .arg(index)
                                 .arg(JSONText::position(*data, offset), reason);
                    break;
                }
                decoded.append(script);
            }
        }
    } catch (const nlohmann::json::exception& e) {
        // Never the reader's own message: it quotes the text it read last (script text).
        reason = QStringLiteral("The given data was not valid JSON: ") +
                 JSONText::describeFailure(*data, e);
    }
    // The list is still untouched here, so a failed load leaves the records already in memory as
    // they were, even when removing was asked for.
    if (!ok) {
        loadFailed = true;
        lastLoadError = reason;
        AppLogger::error(
            dataError(
                QStringLiteral("The data couldn’t be read because it isn’t in the correct format."),
                QStringLiteral("“%1”, %2").arg(path, reason)),
            "loadScripts(removing:)", __LINE__);
        return;
    }
    loadFailed = false;
    loading = true;
    if (removing) {
        scripts.modify([](ScriptList& list) { list.clear(); });
    }
    scripts.modify([&](ScriptList& list) { list.append(decoded); });
    loading = false;
}

void ScriptsManager::saveScripts() {
    // A save that is still waiting is dropped, since this one takes the same records; flushSaves
    // then has no second one to make.
    saveTimer->stop();
    const auto directory = AppConfig::applicationSupportDirectoryURL();
    if (!directory) {
        AppLogger::error(QStringLiteral("database file is nil"));
        return;
    }
    const QString path = *directory + QLatin1Char('/') + libraryFileName;
    // The fields are taken here, where the records live (a linked record's file is read now);
    // the texts are shared, so this is cheap, and the encoding happens on the writer's thread.
    // A copy of the list: reading linked files may refresh their records.
    const ScriptList list = scripts.value();
    auto records = std::make_shared<std::vector<Script::Fields>>();
    records->reserve(static_cast<std::size_t>(list.size()));
    for (const auto& script : list) {
        if (!script->builtIn()) {
            records->push_back(script->fields());
        }
    }
    writer->write(path, [records] {
        QByteArray text;
        // Only a starting size: two bytes for the brackets, then per record its text and name plus
        // 200 for the rest. A script of 1,000 characters with a name of 10 gives 2 + 1,000 + 10 +
        // 200 = 1,212. Text that encodes to more makes the array grow, so a low estimate costs
        // time but loses nothing.
        qsizetype estimate = 2;
        for (const auto& fields : *records) {
            estimate += fields.content.size() + fields.name.size() + 200;
        }
        text.reserve(estimate);
        text.append('[');
        bool first = true;
        for (const auto& fields : *records) {
            if (!first) {
                text.append(',');
            }
            first = false;
            Script::encode(fields, text);
        }
        text.append(']');
        return text;
    });
}

void ScriptsManager::scheduleSave() {
    if (!QAbstractEventDispatcher::instance(saveTimer->thread())) {
        saveScripts(); // nothing would ever run the timer
        return;
    }
    // A running timer is not restarted. With the delay of 800 ms, changes at 0, 500 and 900 ms
    // give one save at 800 holding the first two, while the third starts a new wait that ends at
    // 1,700.
    if (!saveTimer->isActive()) {
        saveTimer->start();
    }
}

bool ScriptsManager::isSaveScheduled() const {
    return saveTimer->isActive();
}

void ScriptsManager::flushSaves() {
    if (saveTimer->isActive()) {
        saveScripts();
    }
    writer->waitUntilWritten();
}

std::uint64_t ScriptsManager::completedSaves() const {
    return writer->completedWrites();
}

// Returns false while the unreadable file is still in place; loadFailed then stays set, so the
// next write tries the move again. A file that has gone meanwhile, for instance set aside during
// the load, needs no move.
bool ScriptsManager::prepareWrite(const QString& path) {
    if (loadFailed.load() && QFileInfo::exists(path) && !setAside(path, nullptr)) {
        return false;
    }
    loadFailed = false;
    return true;
}

// Does on request what prepareWrite does before a write, and hands back the new path. Clearing the
// flag afterwards keeps the writer from moving a file a second time. True also covers the cases
// with nothing to move, and asidePath is then left as it was.
bool ScriptsManager::setAsideUnreadableFile(QString* asidePath) {
    if (!loadFailed) {
        return true;
    }
    const auto directory = AppConfig::applicationSupportDirectoryURL();
    if (!directory) {
        return true;
    }
    const QString path = *directory + QLatin1Char('/') + libraryFileName;
    if (QFileInfo::exists(path) && !setAside(path, asidePath)) {
        return false;
    }
    loadFailed = false;
    return true;
}

bool ScriptsManager::setAside(const QString& path, QString* asidePath) {
    // Through a symbolic link, the damaged target is set aside beside itself and the link stays.
    const QFileInfo info(path);
    const QString damaged = info.isSymLink() ? info.canonicalFilePath() : path;
    const QString aside =
        damaged + QStringLiteral(".corrupt-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // QFile::rename does not overwrite. The time in the name counts whole seconds, so a second
    // file set aside within the same second finds its name taken; the move fails and the file
    // stays where it is.
    if (!QFile::rename(damaged, aside)) {
        AppLogger::error(
            QStringLiteral(
                "library file could not be loaded and cannot be set aside; not saving over ") +
            path);
        return false;
    }
    AppLogger::error(QStringLiteral("library file could not be loaded; it was set aside as ") +
                     aside);
    if (asidePath) {
        *asidePath = aside;
    }
    return true;
}

std::optional<BuiltInIDs> ScriptsManager::loadBuiltInIDs() {
    const auto directory = AppConfig::builtInScriptsURL();
    if (!directory) {
        return std::nullopt;
    }
    AppError error;
    // Bounded in size and nesting before libplist, which recurses per level, is handed it.
    const auto data = FileIO::readWholeFile(*directory + QStringLiteral("/IDs.plist"), &error,
                                            PlistNesting::maximumSize);
    if (!data) {
        AppLogger::error(error, "loadBuiltInIDs()", __LINE__);
        return std::nullopt;
    }
    // Keys come out of libplist as C strings, which end at the first zero byte, so readIDs could
    // not tell such a key from its shorter beginning; the scan refuses it here.
    if (const auto verdict = PlistNesting::scan(*data);
        verdict != PlistNesting::Verdict::readable) {
        AppLogger::error(
            dataError(
                QStringLiteral("The data couldn’t be read because it isn’t in the correct format."),
                verdict == PlistNesting::Verdict::zeroInKey
                    ? QStringLiteral("The property list has a key that holds a zero byte.")
                    : QStringLiteral("The property list nests more than %1 levels deep.")
                          .arg(PlistNesting::maximumDepth)),
            "loadBuiltInIDs()", __LINE__);
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(data->constData(), static_cast<uint32_t>(data->size()), &root);
    PlistHandle handle(root);
    if (!root) {
        AppLogger::error(
            dataError(
                QStringLiteral("The data couldn’t be read because it isn’t in the correct format."),
                QStringLiteral("The file is not a property list.")),
            "loadBuiltInIDs()", __LINE__);
        return std::nullopt;
    }
    auto ids = readIDs(root);
    if (!ids) {
        AppLogger::error(QStringLiteral("unable to load IDs file"));
        return std::nullopt;
    }
    return ids;
}

void ScriptsManager::loadBuiltInScripts() {
    const auto directory = AppConfig::builtInScriptsURL();
    if (!directory) {
        return;
    }
    const auto ids = loadBuiltInIDs();
    if (!ids) {
        AppLogger::error(QStringLiteral("unable to load IDs file"));
        return;
    }
    // A sorted, recursive enumeration, so that the order is stable.
    QStringList files;
    QDirIterator it(*directory, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    std::sort(files.begin(), files.end());

    // Gathered apart from the published list, because a script without an ID ends the load by
    // return, and none of those read before it are then added. A text file that cannot be read is
    // only skipped.
    ScriptList collected;
    for (const QString& file : files) {
        // For "Say hello.v2.txt" the suffix is "txt" and the complete base name "Say hello.v2",
        // which is the key looked up in the IDs; folders play no part, so equal names in two
        // folders share one ID.
        const QFileInfo info(file);
        // ".txt" alone is a hidden file without an extension.
        if (info.suffix() != QLatin1String("txt") || info.completeBaseName().isEmpty()) {
            continue;
        }
        const QString name = info.completeBaseName();
        const auto entry = ids->constFind(name);
        if (entry == ids->cend() || !entry->contains(QStringLiteral("ID"))) {
            AppLogger::error(QStringLiteral("unable to find id for script ") + name +
                             QLatin1Char(' '));
            return;
        }
        const QString language = entry->value(QStringLiteral("Language"), QStringLiteral("bash"));
        AppError error;
        const auto text = TextReader::readText(file, &error);
        if (!text) {
            AppLogger::error(error, "loadBuiltInScripts()", __LINE__);
            continue;
        }
        auto script = Script::create(name, *text, true);
        script->setId(entry->value(QStringLiteral("ID")));
        script->setLanguage(language);
        collected.append(script);
    }
    if (!collected.isEmpty()) {
        // The built-in scripts go in front, in sorted path order, and the user's records follow in
        // theirs. Scripts added by an earlier call are not looked for, so removeBuiltInScripts
        // must come first to avoid a second set.
        scripts.modify([&](ScriptList& list) {
            ScriptList merged = collected;
            merged.append(list);
            list = std::move(merged);
        });
    }
}

void ScriptsManager::removeBuiltInScripts() {
    // The records that stay keep their order, and the library file needs no save, since saves
    // leave built-in scripts out.
    scripts.modify([](ScriptList& list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const ScriptPtr& s) { return s->builtIn(); }),
                   list.end());
    });
}
