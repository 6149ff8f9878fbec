#pragma once

#include "Published.h"
#include "ScriptOptions.h"

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class BackgroundFileWriter;

// The run options of every script, in "ScriptOptions.json" beside the library, by script id.
// Saves are atomic, private (0600) and made off the calling thread, one writer for the file; a
// file that exists but fails to load is set aside before the first save replaces it.
class ScriptOptionsStore {
public:
    static constexpr const char* fileName = "ScriptOptions.json";

    // `path`: the file; empty means the application's data folder.
    explicit ScriptOptionsStore(QString path = {});
    ~ScriptOptionsStore();
    ScriptOptionsStore(const ScriptOptionsStore&) = delete;
    ScriptOptionsStore& operator=(const ScriptOptionsStore&) = delete;

    QString filePath() const { return path; }
    // Reads the file again; answers false (and logs the error) when it exists but fails.
    bool load();
    // What went wrong at the last load, empty when it loaded (or was not there).
    QString loadError() const { return lastLoadError; }
    // When the last load failed on a file that is there, moves that file aside now (as
    // "ScriptOptions.json.corrupt-<time>", its new path in `asidePath`). False when it had to be
    // moved but could not: then nothing is saved over it. A save does this itself first.
    bool setAsideUnreadableFile(QString* asidePath = nullptr);

    // Whether the stored options are known: true unless the file is there but failed to load
    // and was not set aside. Then it is read again (a small file), so that a mended or removed
    // file counts at once; options set since the failure and not saved give way to it.
    bool optionsKnown();

    // The options of a script: the defaults when none are stored.
    ScriptOptions options(const QString& scriptId) const;
    // Every script's stored options (those that are not the defaults).
    const std::vector<ScriptOptions>& allOptions() const { return entries; }
    // Stores (or, when they are the defaults, drops) a script's options and saves.
    void setOptions(ScriptOptions options);
    // The script was deleted.
    void remove(const QString& scriptId);
    // The script was duplicated: the copy gets the same options.
    void duplicate(const QString& fromId, const QString& toId);

    // Counts the changes (a load, a change of any script's options), for those that follow them.
    Published<quint64> revision;

    // Waits until every save handed over is on disk.
    void flush();

private:
    void save();
    bool prepareWrite(const QString& target);
    bool setAside(const QString& target, QString* asidePath);

    QString path;
    std::vector<ScriptOptions> entries;
    QString lastLoadError;
    std::atomic<bool> loadFailed{false};
    std::unique_ptr<BackgroundFileWriter> writer;
};
