#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <optional>

// How often and when each script was run, and how its last run ended, kept in
// "RunStatistics.json" beside the library. Written in the background (one writer, in order),
// atomically; a file that fails to load is set aside before anything replaces it. Main thread.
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
    // Where a damaged file was moved to, empty when none was.
    QString setAsidePath() const { return asidePath; }

private:
    void load();
    void save();

    QString path;
    QHash<QString, Entry> entries;
    bool loadFailed = false;
    QString asidePath;
    QThreadPool writer;
};
