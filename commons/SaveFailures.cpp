/*
 * Keeps one list of failed writes, each entry identified by its writer and path together, so two
 * writers failing on one path give two entries. Writers add and clear entries from their own
 * threads, and a mutex guards the list. `changed` is emitted only when the list really changed and
 * only after the lock is released, because a directly connected slot that calls failures() would
 * otherwise lock the same mutex again and hang.
 */
#include "SaveFailures.h"

#include "BackgroundFileWriter.h"

SaveFailures& SaveFailures::shared() {
    // Never destroyed: writers of other statics (the library's store) report to it while the
    // program's statics go.
    static auto* instance = new SaveFailures;
    return *instance;
}

void SaveFailures::report(BackgroundFileWriter* writer, const QString& path,
                          const QString& reason) {
    {
        std::lock_guard lock(mutex);
        bool known = false;
        for (Entry& entry : entries) {
            if (entry.writer == writer && entry.failure.path == path) {
                // A retry that fails again for the same reason changes nothing, so receivers are
                // not told again.
                if (entry.failure.reason == reason) {
                    return;
                }
                entry.failure.reason = reason;
                known = true;
            }
        }
        if (!known) {
            entries.append(Entry{writer, Failure{path, reason}});
        }
    }
    emit changed();
}

void SaveFailures::resolve(BackgroundFileWriter* writer, const QString& path) {
    qsizetype removed = 0;
    {
        std::lock_guard lock(mutex);
        removed = entries.removeIf([&](const Entry& entry) {
            return entry.writer == writer && entry.failure.path == path;
        });
    }
    if (removed > 0) {
        emit changed();
    }
}

// Entries hold plain pointers that retry() calls through, so a writer's entries must be gone
// before the writer is.
void SaveFailures::forget(BackgroundFileWriter* writer) {
    qsizetype removed = 0;
    {
        std::lock_guard lock(mutex);
        removed = entries.removeIf([&](const Entry& entry) { return entry.writer == writer; });
    }
    if (removed > 0) {
        emit changed();
    }
}

QList<SaveFailures::Failure> SaveFailures::failures() const {
    std::lock_guard lock(mutex);
    QList<Failure> list;
    for (const Entry& entry : entries) {
        list.append(entry.failure);
    }
    return list;
}

bool SaveFailures::isEmpty() const {
    std::lock_guard lock(mutex);
    return entries.isEmpty();
}

// A null `path` selects every entry. Each writer is listed once, so one with three failed files is
// asked to retry once.
QList<BackgroundFileWriter*> SaveFailures::writersOf(const QString* path) const {
    std::lock_guard lock(mutex);
    QList<BackgroundFileWriter*> writers;
    for (const Entry& entry : entries) {
        if ((!path || entry.failure.path == *path) && !writers.contains(entry.writer)) {
            writers.append(entry.writer);
        }
    }
    return writers;
}

void SaveFailures::retry(const QString& path) {
    // Outside the lock: the writer's thread reports back through it.
    for (BackgroundFileWriter* writer : writersOf(&path)) {
        writer->retryFailed();
    }
}

void SaveFailures::retryAllAndWait() {
    const QList<BackgroundFileWriter*> writers = writersOf(nullptr);
    for (BackgroundFileWriter* writer : writers) {
        writer->retryFailed();
    }
    // A second loop, so that every writer has been asked to retry before the first wait begins.
    for (BackgroundFileWriter* writer : writers) {
        writer->waitUntilWritten();
    }
}
