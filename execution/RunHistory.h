#pragma once

#include "RunHistoryStore.h"
#include "RunningScript.h"
#include "Script.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

class RunRecordWriter;
class ScriptExecutorManager;

// Records every run of an executor in the history folder (RunHistoryStore): the output as it
// arrives and the end when it comes. All file work happens on one writer thread of its own, in
// the order it was asked for; the calls and the signals are on the main thread and never wait
// for the disk (except the destructor, which lets the writer finish what it was given).
class RunHistory : public QObject {
    Q_OBJECT
public:
    explicit RunHistory(RunHistoryStore::Limits limits,
                        QString folder = RunHistoryStore::defaultFolder(),
                        QObject* parent = nullptr);
    ~RunHistory() override;

    // Records the runs it starts from now on.
    void attach(ScriptExecutorManager& executor);
    // Records one run; its output from now on, its end when it ends.
    void record(const ScriptPtr& script, const RunningScriptPtr& running, const QString& trigger);

    // Completes the records that an earlier end of the program left open (in the background).
    void recover();
    // Removes the runs of a script (id or name), or all when empty (in the background).
    void clear(const QString& script);

    // Blocks until everything asked for so far is written (the command line before it exits,
    // tests). Not for the GUI thread.
    void waitUntilWritten();

    const QString& folder() const { return store.folder(); }

    // Output waiting for the writer, of all runs, is kept up to this many bytes; beyond it (a
    // disk slower than the output, the history's lock held by another process) output is left
    // out of the record, with a mark of how much of which stream at that place.
    static constexpr qint64 defaultQueueLimit = qint64(8) << 20;
    void setQueueLimit(qint64 bytes) { queueLimit = bytes; }
    qint64 queuedOutputBytes() const { return queuedBytes.load(); }

    // Reads in the background, each call with a store of its own (never on the writer, which
    // may be busy with a large run); `done` is called on `context`'s thread, unless it is gone.
    // The newest `count` completed runs, newest first, of one script (id) or of all (empty).
    void listRecent(int count, const QString& scriptId, QObject* context,
                    std::function<void(const QList<RunSummary>&, const QString& error)> done) const;
    // A run's record; the error in one sentence when it cannot be read.
    void readRecord(
        const QString& runId, QObject* context,
        std::function<void(const std::optional<RunRecord>&, const QString& error)> done) const;

signals:
    // Something could not be recorded; one sentence.
    void problem(const QString& message);
    // A run's record is in place with its start (or could not be made, which `problem` tells).
    void recordOpened(const QString& runId);
    // A run's record is complete and listed.
    void runRecorded(const RunSummary& summary);
    // The runs of a script (id or name), or all (empty), have been removed.
    void cleared(const QString& script);

private:
    void post(std::function<void()> job);
    void workerLoop();
    void report(const QString& message);

    RunHistoryStore store;
    const RunHistoryStore::Limits limits;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> jobs;
    bool busy = false;
    // The records being written, flushed whenever the writer has nothing else to do (writer
    // thread only).
    std::set<RunRecordWriter*> openWriters;
    std::atomic<qint64> queuedBytes{0};
    qint64 queueLimit = defaultQueueLimit;
    bool stopping = false;
    std::thread worker;
};
