#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class BackgroundFileWriter;

// How often and when each script was run, and how its last run ended, kept in
// "RunStatistics.json" beside the library. Written in the background (BackgroundFileWriter: one
// writer, in order, atomically, 0600); a file that fails to load, or that other users can
// change, is set aside before anything replaces it, and nothing is written into a folder that
// other users can change (the library refuses such a folder too). Main thread.
class RunStatistics {
public:
    static constexpr const char* fileName = "RunStatistics.json";

    struct Entry {
        int runCount = 0;
        QDateTime lastRun;
        std::optional<bool> lastSucceeded; // absent until a run has ended
    };

    // Loads the file at `path` (an empty path keeps everything in memory).
    explicit RunStatistics(const QString& path);
    // Waits for the writes in progress.
    ~RunStatistics();
    RunStatistics(const RunStatistics&) = delete;
    RunStatistics& operator=(const RunStatistics&) = delete;

    // The file in the data folder; empty without one.
    static QString defaultPath();

    void recordStart(const QString& scriptId, const QDateTime& when);
    void recordEnd(const QString& scriptId, bool succeeded);

    std::optional<Entry> entry(const QString& scriptId) const;
    // Runs weighted by age: a run today counts fully, a week-old one half, and so on.
    double frecency(const QString& scriptId, const QDateTime& now) const;
    // The ids of the scripts run most recently, newest first.
    QStringList mostRecent(int count) const;

    // Blocks until every write queued so far is on disk (tests, and the destructor).
    void waitForWrites();
    // Where a damaged file was moved to, empty when none was (known once the write that moved
    // it is done: waitForWrites).
    QString setAsidePath() const;

private:
    void load();
    void save();
    // On the writer's thread, before each write: false skips it.
    bool prepareWrite(const QString& target);

    QString path;
    QHash<QString, Entry> entries;
    // Read on the writer's thread.
    std::atomic<bool> loadFailed = false;
    std::atomic<bool> refusalTold = false;
    mutable std::mutex asideMutex;
    QString asidePath; // written on the writer's thread
    std::unique_ptr<BackgroundFileWriter> writer;
};
