#pragma once

#include "Published.h"
#include "Script.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class BackgroundFileWriter;
class QTimer;
class RecordChangeFollower;

using ScriptList = QList<ScriptPtr>;
using BuiltInIDs = QMap<QString, QMap<QString, QString>>;

// The library: one ordered, published list of records, loaded from and saved to "Tarnwick.json".
//
// Saving never waits for the disk: the records are taken on the calling (main) thread and the
// file is encoded and written on a writer thread of the store's own, in order. Any change of a
// record in the list or of the order of the user's records asks for a save by itself; saves
// asked for while typing are gathered into one, written within a second.
class ScriptsManager {
public:
    static ScriptsManager& shared();

    ScriptsManager();
    // Writes a save that is due and waits for the writer.
    ~ScriptsManager();
    ScriptsManager(const ScriptsManager&) = delete;
    ScriptsManager& operator=(const ScriptsManager&) = delete;

    Published<ScriptList> scripts;

    QStringList categories() const;
    ScriptPtr addNewScript();
    void insert(const ScriptList& records, int index);
    void loadScripts(bool removing);
    // Takes the user's records now and hands the file over to the writer at once.
    void saveScripts();
    // A save within a second (at once without an event loop to wait in); asking again before
    // it is written changes nothing, so that a long run of edits is still written every second.
    void scheduleSave();
    bool isSaveScheduled() const;
    // Saves now if a save is due, then waits until every save handed over is on disk: the end
    // of the program.
    void flushSaves();
    // How many library files the writer has written (or failed to) so far.
    std::uint64_t completedSaves() const;
    // The longest a change waits before its save is handed to the writer.
    static constexpr int saveDelayMs = 800;
    std::optional<BuiltInIDs> loadBuiltInIDs();
    void loadBuiltInScripts();
    void removeBuiltInScripts();

    // When the last load failed on a file that is there, moves that file aside now (beside it,
    // as "Tarnwick.json.corrupt-<time>", its new path in `asidePath`), so that no save replaces
    // it. False when it had to be moved but could not: then nothing may be saved over it. A
    // save does this itself first.
    bool setAsideUnreadableFile(QString* asidePath = nullptr);

    // Whether a load sets a library file that other users can change aside (the program) or
    // leaves it where it is for the program to do so (the command line's own commands, which
    // only read).
    void setSetsAsideUnsafeFiles(bool value) { setsAsideUnsafeFiles = value; }
    // Why the last load read nothing, empty when it read the file (or there was none).
    QString loadError() const { return lastLoadError; }

    // The first record with this id, if any.
    ScriptPtr script(const QString& id) const;

private:
    // On the writer's thread, before each write of the file.
    bool prepareWrite(const QString& path);
    // Renames the damaged file at `path` (a link's target, beside itself) to
    // "<name>.corrupt-<time>"; false, with an error record, when it cannot.
    bool setAside(const QString& path, QString* asidePath);

    // A library file that failed to load is set aside before a save may replace it (on the
    // writer's thread).
    std::atomic<bool> loadFailed{false};
    bool setsAsideUnsafeFiles = true;
    QString lastLoadError;
    // Records that a load adds are what the file holds already: no save for them.
    bool loading = false;
    std::unique_ptr<QTimer> saveTimer;
    std::unique_ptr<RecordChangeFollower> follower;
    // Last, so that it goes first and the thread ends while the rest still exists.
    std::unique_ptr<BackgroundFileWriter> writer;
};
