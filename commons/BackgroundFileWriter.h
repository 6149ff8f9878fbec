#pragma once

#include "AppError.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Writes whole files on a thread of its own, so that the thread that hands the contents over
// never waits for the disk. Each write replaces its file atomically (FileIO), in the order the
// writes were handed over; contents handed over for a file whose previous contents still wait
// replace those, as only the newest whole file matters. One writer per file: a second writer of
// the same file could finish in the other order.
class BackgroundFileWriter {
public:
    // Run on the writer's thread just before a file is replaced; false skips this write (the
    // function says why itself).
    using Preparation = std::function<bool(const QString& path)>;
    // Run on the writer's thread when a write failed; the previous file is then untouched.
    using FailureHandler = std::function<void(const QString& path, const AppError& error)>;

    explicit BackgroundFileWriter(FailureHandler onFailure, Preparation prepare = {});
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

private:
    struct Job {
        QString path;
        Producer produce;
    };

    void run();

    FailureHandler failureHandler;
    Preparation preparation;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::deque<Job> waiting;
    bool writing = false;
    bool stopping = false;
    std::uint64_t completed = 0;
    std::thread worker;
};
