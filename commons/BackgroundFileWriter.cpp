/*
 * Queues whole-file writes for one worker thread and keeps the contents of failed ones for another
 * try. Callers add jobs at the back under `mutex`; run() takes them from the front and lets
 * writeJob() do the slow work with the lock released. `wake` tells the worker that there is
 * something to do, `done` tells waiting callers that a job has ended. Contents that fail go into
 * `failed`, from which queueFailed() puts them back in the queue.
 */
#include "BackgroundFileWriter.h"

#include "FileIO.h"
#include "SaveFailures.h"

#include <algorithm>

// `worker` is the last member declared, so everything run() uses is constructed before the thread
// starts.
BackgroundFileWriter::BackgroundFileWriter(FailureHandler onFailure, Preparation prepare,
                                           std::chrono::milliseconds retry)
    : failureHandler(std::move(onFailure)), preparation(std::move(prepare)), retryInterval(retry),
      worker([this] { run(); }) {}

// The worker leaves only once the queue is empty, and forget() follows the join because a last
// write may still report a failure.
BackgroundFileWriter::~BackgroundFileWriter() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    worker.join();
    SaveFailures::shared().forget(this);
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
            // The job keeps its place: with A, B, A waiting, another write of A changes only the
            // last one.
            waiting.back().produce = std::move(produce);
        } else {
            waiting.push_back(Job{path, std::move(produce)});
        }
    }
    wake.notify_one();
}

void BackgroundFileWriter::waitUntilWritten() {
    std::unique_lock lock(mutex);
    // A job being written has already left the queue, hence both conditions. Calling this from a
    // callback on the worker's thread would never return, as `writing` stays true there.
    done.wait(lock, [this] { return waiting.empty() && !writing; });
}

std::uint64_t BackgroundFileWriter::completedWrites() const {
    std::lock_guard lock(mutex);
    return completed;
}

void BackgroundFileWriter::retryFailed() {
    {
        std::lock_guard lock(mutex);
        queueFailed();
    }
    wake.notify_one();
}

QStringList BackgroundFileWriter::failedFiles() const {
    std::lock_guard lock(mutex);
    QStringList files;
    for (const auto& entry : failed) {
        files << entry.first;
    }
    return files;
}

// Entries stay in `failed` until a later attempt settles them; the check for newer contents also
// keeps repeated calls from queuing a file twice.
void BackgroundFileWriter::queueFailed() {
    for (const auto& entry : failed) {
        const QString& path = entry.first;
        // Newer contents, waiting or being written, replace the ones that failed.
        const bool newer = (writing && inFlight == path) ||
                           std::any_of(waiting.begin(), waiting.end(),
                                       [&](const Job& job) { return job.path == path; });
        if (!newer) {
            waiting.push_back(Job{path, [data = entry.second] { return data; }});
        }
    }
}

void BackgroundFileWriter::run() {
    std::unique_lock lock(mutex);
    const auto due = [this] { return stopping || !waiting.empty(); };
    for (;;) {
        if (failed.empty()) {
            wake.wait(lock, due);
        } else if (!wake.wait_for(lock, retryInterval, due)) {
            // Reached only when the interval passed with nothing waiting and no stop requested.
            queueFailed();
        }
        if (waiting.empty()) {
            if (stopping) {
                return; // nothing left to write (what failed was told)
            }
            continue;
        }
        // Taking the job and setting `writing` under one lock keeps waitUntilWritten() from seeing
        // an empty queue and an idle worker in between.
        Job job = std::move(waiting.front());
        waiting.pop_front();
        writing = true;
        inFlight = job.path;
        lock.unlock();
        writeJob(job);
        // Releases the producer and the contents it holds before the lock is taken again.
        job = {};
        lock.lock();
        writing = false;
        ++completed;
        done.notify_all();
    }
}

void BackgroundFileWriter::writeJob(Job& job) {
    // Asked before produce(), so a refused write costs no encoding.
    if (preparation && !preparation(job.path)) {
        return;
    }
    if (tidied.insert(job.path).second) {
        FileIO::removeLeftoverTemporaries(job.path, leftoverTemporaryAgeSeconds);
    }
    QByteArray data = job.produce();
    const auto error = FileIO::writeFileAtomically(job.path, data);
    bool wasFailing = false;
    {
        std::lock_guard lock(mutex);
        // Erasing comes first because emplace() does not overwrite an existing entry.
        wasFailing = failed.erase(job.path) > 0;
        if (error) {
            failed.emplace(job.path, std::move(data));
        }
    }
    if (!error) {
        if (wasFailing) {
            SaveFailures::shared().resolve(this, job.path);
        }
        return;
    }
    // For attempts that fail, fail, succeed and fail, the handler runs at the first and the
    // fourth. The lock is free here, so it may call write().
    if (!wasFailing && failureHandler) {
        failureHandler(job.path, *error);
    }
    SaveFailures::shared().report(
        this, job.path, error->failureReason.isEmpty() ? error->description : error->failureReason);
}
