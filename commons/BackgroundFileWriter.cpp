/*
 * Queues jobs under one mutex and runs them one at a time on a worker thread. write() adds or
 * replaces a job and signals wake; run() takes the front job, works with the mutex released, then
 * signals done for waitUntilWritten(). Destruction sets a flag, but the worker leaves only once
 * the queue is empty.
 */
#include "BackgroundFileWriter.h"

#include "FileIO.h"

// The worker starts at once and uses the other members, so it is declared last and initialised
// after them.
BackgroundFileWriter::BackgroundFileWriter(FailureHandler onFailure, Preparation prepare)
    : failureHandler(std::move(onFailure)), preparation(std::move(prepare)),
      worker([this] { run(); }) {}

BackgroundFileWriter::~BackgroundFileWriter() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    worker.join();
}

void BackgroundFileWriter::write(const QString& path, QByteArray data) {
    write(path, [data = std::move(data)] { return data; });
}

void BackgroundFileWriter::write(const QString& path, Producer produce) {
    {
        std::lock_guard lock(mutex);
        // Only the last waiting job may be replaced: an earlier one for the same file is
        // followed by another file's write that must stay after it.
        if (!waiting.empty() && waiting.back().path == path) {
            waiting.back().produce = std::move(produce);
        } else {
            waiting.push_back(Job{path, std::move(produce)});
        }
    }
    wake.notify_one();
}

void BackgroundFileWriter::waitUntilWritten() {
    std::unique_lock lock(mutex);
    done.wait(lock, [this] { return waiting.empty() && !writing; });
}

std::uint64_t BackgroundFileWriter::completedWrites() const {
    std::lock_guard lock(mutex);
    return completed;
}

void BackgroundFileWriter::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !waiting.empty(); });
        if (waiting.empty()) {
            return; // stopping, with nothing left to write
        }
        Job job = std::move(waiting.front());
        waiting.pop_front();
        writing = true;
        lock.unlock();
        // The callbacks run without the mutex and may call write(), but waitUntilWritten() here
        // would never return, as writing stays true.
        if (!preparation || preparation(job.path)) {
            const QByteArray data = job.produce();
            if (const auto error = FileIO::writeFileAtomically(job.path, data)) {
                if (failureHandler) {
                    failureHandler(job.path, *error);
                }
            }
        }
        // Frees the producer and the data it holds before the mutex is taken again.
        job = {};
        lock.lock();
        writing = false;
        // Counts skipped and failed writes too, but not contents replaced while waiting.
        ++completed;
        done.notify_all();
    }
}
