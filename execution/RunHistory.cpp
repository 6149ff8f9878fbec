#include "RunHistory.h"

#include "RunRecordWriter.h"
#include "ScriptExecutorManager.h"

#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// The thread starts running here, so `worker` has to stay the last member declared: all that
// workerLoop() uses must exist before it.
RunHistory::RunHistory(RunHistoryStore::Limits limits, QString folder, QObject* parent)
    : QObject(parent), store(std::move(folder)), limits(limits), worker([this] { workerLoop(); }) {}

RunHistory::~RunHistory() {
    {
        // Set under the lock; otherwise the writer could test the flag just before the change and
        // then sleep through the wake-up.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    // Returns once the queue is empty, because workerLoop() looks at `stopping` only then.
    worker.join();
}

void RunHistory::post(std::function<void()> job) {
    bool wasEmpty = false;
    {
        std::lock_guard lock(mutex);
        wasEmpty = jobs.empty();
        jobs.push_back(std::move(job));
    }
    // The writer only sleeps on an empty queue (it checks under the lock): a wake-up per chunk
    // would cost a system call each time.
    if (wasEmpty) {
        wake.notify_one();
    }
}

void RunHistory::workerLoop() {
    std::unique_lock lock(mutex);
    for (;;) {
        if (jobs.empty()) {
            // Idle: what was received goes to the files now, so that an end of the program
            // loses none of it.
            lock.unlock();
            for (RunRecordWriter* writer : openWriters) {
                writer->flush();
            }
            lock.lock();
            if (!jobs.empty()) {
                continue;
            }
            busy = false;
            idle.notify_all();
            if (stopping) {
                return;
            }
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            continue;
        }
        busy = true;
        std::deque<std::function<void()>> batch;
        batch.swap(jobs);
        lock.unlock();
        for (auto& job : batch) {
            job();
            job = nullptr; // what it holds goes now, not after the whole batch
        }
        lock.lock();
    }
}

void RunHistory::waitUntilWritten() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return jobs.empty() && !busy; });
}

void RunHistory::report(const QString& message) {
    QMetaObject::invokeMethod(
        this, [this, message] { emit problem(message); }, Qt::QueuedConnection);
}

void RunHistory::attach(ScriptExecutorManager& executor) {
    connect(&executor, &ScriptExecutorManager::runStarted, this,
            [this](const ScriptPtr& script, const RunningScriptPtr& running) {
                const std::optional<RunOrigin> origin = running->origin();
                record(script, running, origin ? RunOrigins::historyName(*origin) : QString());
            });
}

void RunHistory::record(const ScriptPtr& script, const RunningScriptPtr& running,
                        const QString& trigger) {
    if (!script || !running) {
        return;
    }
    RunSummary start;
    start.id = running->id();
    start.scriptId = script->id();
    start.scriptName = running->name();
    start.trigger = trigger;
    start.start = running->startDate();
    for (const ParameterValue& parameter : running->parameters()) {
        if (!parameter.secret) {
            start.parameters.emplace_back(parameter.name, parameter.value);
        }
    }
    start.arguments = running->arguments();

    // Shared by the jobs of this run, used on the writer thread only.
    auto writer = std::make_shared<std::unique_ptr<RunRecordWriter>>();
    post([this, writer, start] {
        // Told whatever comes of it: a start is answered once its record is in place.
        const auto opened = qScopeGuard([this, id = start.id] {
            QMetaObject::invokeMethod(
                this, [this, id] { emit recordOpened(id); }, Qt::QueuedConnection);
        });
        // Every time: the folder may have been removed or mended since the last run.
        if (const std::optional<QString> folderProblem = store.prepare()) {
            report(QStringLiteral("The run of %1 is not recorded in the history: %2")
                       .arg(start.scriptName, *folderProblem));
            return;
        }
        *writer = std::make_unique<RunRecordWriter>(store.folder(), limits.outputPerRun);
        std::optional<QString> failure;
        {
            // Created and locked at once, so that a recovery never sees it unlocked.
            RunHistoryStore::Lock lock(store.folder());
            failure = (*writer)->open(start);
        }
        if (failure) {
            report(QStringLiteral("The run of %1 is not recorded in the history: %2")
                       .arg(start.scriptName, *failure));
        }
        openWriters.insert(writer->get());
    });
    RunningScript* source = running.get();
    // Output the queue had no room for, not yet marked (main thread only): one entry per stretch
    // of one stream, marked in place before the next chunk that is queued.
    auto dropped = std::make_shared<std::vector<std::pair<OutputStream, qint64>>>();
    const auto markDropped = [this, writer, dropped] {
        for (const std::pair<OutputStream, qint64>& stretch : *dropped) {
            post([writer, stretch] {
                if (*writer) {
                    (*writer)->appendDropped(stretch.first, stretch.second);
                }
            });
        }
        dropped->clear();
    };
    // A writer slower than the run (a slow disk, the history's lock held elsewhere) never holds
    // the run back: past the queue's limit, output is left out of the record and marked there.
    connect(source, &RunningScript::outputReceived, this,
            [this, writer, dropped, markDropped](OutputStream stream, const QByteArray& bytes) {
                const qint64 size = bytes.size();
                const qint64 queued = queuedBytes.load();
                if (queued > 0 && queued + size > queueLimit) {
                    if (dropped->empty() || dropped->back().first != stream) {
                        dropped->emplace_back(stream, 0);
                    }
                    dropped->back().second += size;
                    return;
                }
                markDropped();
                queuedBytes += size;
                post([this, writer, stream, bytes, size] {
                    if (*writer) {
                        (*writer)->append(stream, bytes);
                    }
                    queuedBytes -= size;
                });
            });
    connect(source, &RunningScript::ended, this, [this, writer, start, source, markDropped] {
        disconnect(source, nullptr, this, nullptr);
        markDropped();
        RunSummary end = start;
        end.end = source->endDate();
        end.exitCode = source->exitCode();
        end.signal = source->terminationSignal();
        end.stopped = source->wasStopped();
        end.forced = source->wasForced();
        end.timedOut = source->wasTimedOut();
        post([this, writer, end]() mutable {
            if (!*writer) {
                return;
            }
            std::optional<QString> failure = (*writer)->finish(end);
            if (failure) {
                report(QStringLiteral("The run of %1 is recorded only in part: %2")
                           .arg(end.scriptName, *failure));
            }
            // Indexed while the record is still locked as ours, and released only then: a
            // recovery in another process sees it either as being written or as indexed, never
            // as a complete record to index a second time.
            if (auto indexFailure = store.add(end, limits)) {
                report(*indexFailure);
            }
            openWriters.erase(writer->get());
            writer->reset();
            QMetaObject::invokeMethod(
                this, [this, end] { emit runRecorded(end); }, Qt::QueuedConnection);
        });
    });
}

void RunHistory::recover() {
    post([this] {
        if (store.prepare()) {
            return; // the first run will say why
        }
        for (const QString& message : store.recover(limits)) {
            report(message);
        }
    });
}

void RunHistory::clear(const QString& script) {
    post([this, script] {
        QString error;
        store.clear(script, &error);
        if (!error.isEmpty()) {
            report(error);
        }
        QMetaObject::invokeMethod(
            this, [this, script] { emit cleared(script); }, Qt::QueuedConnection);
    });
}

void RunHistory::listRecent(
    int count, const QString& scriptId, QObject* context,
    std::function<void(const QList<RunSummary>&, const QString& error)> done) const {
    QThreadPool::globalInstance()->start([folder = store.folder(), count, scriptId,
                                          guard = QPointer<QObject>(context),
                                          done = std::move(done)] {
        QString error;
        const QList<RunSummary> all = RunHistoryStore(folder).list(&error);
        QList<RunSummary> newest;
        for (auto it = all.crbegin(); it != all.crend() && newest.size() < count; ++it) {
            if (scriptId.isEmpty() || it->scriptId == scriptId) {
                newest.append(*it);
            }
        }
        if (QObject* target = guard.data()) {
            QMetaObject::invokeMethod(
                target,
                [guard, done, newest, error] {
                    if (guard) {
                        done(newest, error);
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

void RunHistory::readRecord(
    const QString& runId, QObject* context,
    std::function<void(const std::optional<RunRecord>&, const QString& error)> done) const {
    QThreadPool::globalInstance()->start([folder = store.folder(), runId,
                                          guard = QPointer<QObject>(context),
                                          done = std::move(done)] {
        QString error;
        const std::optional<RunRecord> record = RunHistoryStore(folder).readRecord(runId, &error);
        if (QObject* target = guard.data()) {
            QMetaObject::invokeMethod(
                target,
                [guard, done, record, error] {
                    if (guard) {
                        done(record, error);
                    }
                },
                Qt::QueuedConnection);
        }
    });
}
