#pragma once

#include "AppError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

// Writes whole files on a thread of its own, so that the thread that hands the contents over
// never waits for the disk. Each write replaces its file atomically (FileIO), in the order the
// writes were handed over; contents handed over for a file whose previous contents still wait
// replace those, as only the newest whole file matters. One writer per file: a second writer of
// the same file could finish in the other order.
//
// A write that fails keeps its contents: the writer tries again by itself every
// `retryInterval` (and at once on retryFailed()) until it succeeds or newer contents replace
// them, and the failure stands in SaveFailures meanwhile. Before the first write of each file,
// the temporaries that writes of it cut short by a crash left behind are removed.
class BackgroundFileWriter {
public:
    // Run on the writer's thread just before a file is replaced; false skips this write (the
    // function says why itself).
    using Preparation = std::function<bool(const QString& path)>;
    // Run on the writer's thread when a write failed; the previous file is then untouched. Once
    // per failing file: not again for the attempts that fail after it, until one succeeds.
    using FailureHandler = std::function<void(const QString& path, const AppError& error)>;

    static constexpr std::chrono::milliseconds defaultRetryInterval{5000};
    // A temporary this old is nobody's: a write in progress (of another process too) is younger.
    static constexpr int leftoverTemporaryAgeSeconds = 600;

    explicit BackgroundFileWriter(FailureHandler onFailure, Preparation prepare = {},
                                  std::chrono::milliseconds retryInterval = defaultRetryInterval);
    // Writes what still waits, then ends the thread.
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    // Makes a file's whole contents on the writer's thread (encoding a large file there keeps
    // that work off the caller's thread too).
    using Producer = std::function<QByteArray()>;

    // Hands the whole new contents of a file over; returns at once.
    void write(const QString& path, QByteArray data);
    void write(const QString& path, Producer produce);
    // Blocks until every write handed over so far has been done (the end of the program).
    void waitUntilWritten();
    // How many writes reached the disk (or failed) so far.
    std::uint64_t completedWrites() const;
    // Hands every file whose write failed over again, with the contents that failed.
    void retryFailed();
    // The files whose newest contents are not on disk because their write failed.
    QStringList failedFiles() const;

private:
    struct Job {
        QString path;
        Producer produce;
    };

    void run();
    void writeJob(Job& job);
    void queueFailed(); // under the lock

    FailureHandler failureHandler;
    Preparation preparation;
    std::chrono::milliseconds retryInterval;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::deque<Job> waiting;
    bool writing = false;
    QString inFlight; // the file being written while `writing`
    bool stopping = false;
    std::uint64_t completed = 0;
    std::map<QString, QByteArray> failed; // contents that could not be written, by file
    std::set<QString> tidied;             // the writer's thread only
    std::thread worker;
};
