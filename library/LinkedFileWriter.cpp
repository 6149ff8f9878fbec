/*
 * Texts to write pass through a queue guarded by one mutex: a worker thread sleeps on a condition
 * variable until the earliest job is due, takes it out and writes it with the mutex released. The
 * outcome joins a second queue, which deliverCompletions empties on the thread this object lives
 * in. Before an unforced write the file's lstat stamp is compared with the last one recorded, so
 * noteSeen has to follow each read of a file for outside changes to be noticed.
 */
#include "LinkedFileWriter.h"

#include "FileIO.h"

#include <QCoreApplication>
#include <QFile>
#include <sys/stat.h>

// The thread runs as soon as this initializer does. `worker` is declared last in the class, so the
// mutex, the queues and the delay exist before run() touches them.
LinkedFileWriter::LinkedFileWriter() : worker([this] { run(); }) {}

LinkedFileWriter::~LinkedFileWriter() {
    {
        // run() returns only when it is stopping and nothing is pending, so making every job due
        // has the waiting texts written before join() returns. Completions not yet delivered are
        // lost with the object.
        std::lock_guard lock(mutex);
        stopping = true;
        for (Job& job : pending) {
            job.due = Clock::now();
        }
    }
    wake.notify_all();
    worker.join();
}

LinkedFileWriter& LinkedFileWriter::shared() {
    static LinkedFileWriter writer;
    // Runs once, in the first call: the application object must exist by then for the quit hook to
    // be connected.
    static const bool hooked = [] {
        // Every orderly end passes through aboutToQuit: nothing typed is left unwritten.
        if (auto* app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, &writer,
                             [] { writer.flushAndWait(); });
        }
        return true;
    }();
    (void)hooked;
    return writer;
}

int LinkedFileWriter::coalescingDelay() const {
    std::lock_guard lock(mutex);
    return static_cast<int>(delay.count());
}

void LinkedFileWriter::setCoalescingDelay(int milliseconds) {
    std::lock_guard lock(mutex);
    // Jobs already waiting keep the time they were given.
    delay = std::chrono::milliseconds(milliseconds);
}

void LinkedFileWriter::schedule(const QString& path, const QString& text, QObject* receiver,
                                Completion completion, bool force) {
    {
        std::lock_guard lock(mutex);
        auto it = std::find_if(pending.begin(), pending.end(),
                               [&](const Job& job) { return job.path == path; });
        if (it != pending.end()) {
            // With a delay of 800 ms, edits at 0, 300 and 700 ms give one write at 800 ms, holding
            // the last text. A forced request stays forced when an unforced one follows, and the
            // replaced completion is never called.
            it->text = text;
            it->force = it->force || force;
            it->receiver = receiver;
            it->completion = std::move(completion);
            return; // keeps its time: the first edit not written decides when
        }
        pending.push_back(
            Job{path, text, force, Clock::now() + delay, receiver, std::move(completion)});
    }
    wake.notify_all();
}

void LinkedFileWriter::flush(const QString& path) {
    {
        std::lock_guard lock(mutex);
        for (Job& job : pending) {
            if (job.path == path) {
                job.due = Clock::now();
            }
        }
    }
    wake.notify_all();
}

void LinkedFileWriter::flushAndWait() {
    {
        std::unique_lock lock(mutex);
        for (Job& job : pending) {
            job.due = Clock::now();
        }
        wake.notify_all();
        // Waiting releases the mutex, so the worker can go on; it notifies after each job.
        wake.wait(lock, [this] { return pending.empty() && inFlight.isEmpty(); });
    }
    // Run here directly, without the event loop. The calls the worker queued find the list empty
    // later.
    deliverCompletions();
}

void LinkedFileWriter::cancel(const QString& path) {
    std::lock_guard lock(mutex);
    // A text the worker has already taken out is still written.
    std::erase_if(pending, [&](const Job& job) { return job.path == path; });
}

bool LinkedFileWriter::hasUnwritten(const QString& path) const {
    std::lock_guard lock(mutex);
    return inFlight.contains(path) ||
           std::any_of(pending.begin(), pending.end(), [&](auto& job) { return job.path == path; });
}

bool LinkedFileWriter::isAsKnown(const QString& path) const {
    const auto stamp = stampOf(path);
    std::lock_guard lock(mutex);
    const auto it = known.constFind(path);
    return stamp && it != known.constEnd() && *it == *stamp;
}

void LinkedFileWriter::noteSeen(const QString& path) {
    const auto stamp = stampOf(path);
    std::lock_guard lock(mutex);
    if (stamp) {
        known.insert(path, *stamp);
    } else {
        // Without a stamp the next unforced write has nothing to compare with, and so may create
        // the file.
        known.remove(path);
    }
}

std::optional<LinkedFileWriter::Stamp> LinkedFileWriter::stampOf(const QString& path) {
    struct stat st {};
    // lstat describes a link itself and not its target, so a file replaced by a link gets another
    // stamp.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return std::nullopt;
    }
    return Stamp{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino),
                 static_cast<quint64>(st.st_size),
                 static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                 static_cast<qint64>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

void LinkedFileWriter::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        if (pending.empty()) {
            if (stopping) {
                return;
            }
            wake.wait(lock);
            continue;
        }
        // Among equal times the first is chosen, which keeps the order of scheduling.
        const auto next = std::min_element(pending.begin(), pending.end(),
                                           [](auto& a, auto& b) { return a.due < b.due; });
        if (next->due > Clock::now()) {
            // flush() or a new job may wake this early, so the queue is examined afresh after
            // every wait.
            wake.wait_until(lock, next->due);
            continue;
        }
        Job job = std::move(*next);
        pending.erase(next);
        // Counted under the same lock as the removal from `pending`, so hasUnwritten() and
        // flushAndWait() see no gap between waiting and being written.
        inFlight[job.path] += 1;
        lock.unlock();
        Outcome outcome = perform(job);
        lock.lock();
        if (--inFlight[job.path] == 0) {
            inFlight.remove(job.path);
        }
        // Queued before the mutex is released, so that flushAndWait(), once it sees no work left,
        // also finds this outcome.
        completions.push_back(Done{std::move(outcome), job.receiver, std::move(job.completion)});
        QMetaObject::invokeMethod(this, &LinkedFileWriter::deliverCompletions,
                                  Qt::QueuedConnection);
        wake.notify_all();
    }
}

// On the worker, the mutex not held except to read and record what is known of the file.
LinkedFileWriter::Outcome LinkedFileWriter::perform(const Job& job) {
    Outcome outcome;
    outcome.path = job.path;
    outcome.text = job.text;
    struct stat st {};
    const QByteArray name = QFile::encodeName(job.path);
    if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        outcome.replacedByLink = true;
        return outcome;
    }
    if (!job.force) {
        const auto now = stampOf(job.path);
        std::lock_guard lock(mutex);
        const auto it = known.constFind(job.path);
        // A known file that has disappeared is a conflict too; a path with no recorded stamp is
        // written unchecked.
        if (it != known.constEnd() && (!now || !(*now == *it))) {
            outcome.conflict = true;
            return outcome;
        }
    }
    // The user's file: it keeps its permission bits.
    outcome.error =
        FileIO::writeFileAtomically(job.path, job.text.toUtf8(), FileIO::Permissions::userFile);
    outcome.written = !outcome.error;
    // Our own write changes the stamp. Without recording it, the next save would be taken for a
    // conflict.
    const auto after = stampOf(job.path);
    std::lock_guard lock(mutex);
    if (outcome.written && after) {
        known.insert(job.path, *after);
    }
    return outcome;
}

void LinkedFileWriter::deliverCompletions() {
    std::deque<Done> ready;
    {
        std::lock_guard lock(mutex);
        // Taken out under the lock but called without it, as a completion may itself call
        // schedule() or another locking method.
        ready.swap(completions);
    }
    for (Done& done : ready) {
        if (done.receiver && done.completion) {
            done.completion(done.outcome);
        }
    }
}
