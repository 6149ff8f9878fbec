#pragma once

#include "ExecutionResult.h"
#include "ExecutorManagerError.h"
#include "Published.h"
#include "RunContext.h"
#include "RunningScript.h"
#include "Script.h"
#include "StartRequest.h"

#include <QList>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ScriptOptionsStore;

using RunningScriptList = QList<RunningScriptPtr>;

// Runs scripts: each start writes the script's text to a new private temporary file, makes it
// executable and executes the file itself (its interpreter line chooses the interpreter) with
// the arguments "/bin/sh", "-c" and the file's path, in a process group of its own. The file and
// its private folder go when the run ends. The whole output goes to a private log file in the
// cache folder (RunLogFolder, "<name>.log", mode 0600), which goes with the entry; the entry
// keeps only the end of it in memory.
// All calls and all publications happen on the main thread.
class ScriptExecutorManager : public QObject {
    Q_OBJECT
public:
    explicit ScriptExecutorManager(QObject* parent = nullptr);
    ~ScriptExecutorManager() override;

    // In start order; one notification per change.
    Published<RunningScriptList> runningScripts;
    // Starts that failed, shown beside the runs until removed (`remove`), in the order they
    // failed: entries that never ran (RunningScript::neverStarted), whose log says why. They
    // are not runs: never in `runningScripts`, no `runStarted`. One per script: a later start
    // of the script replaces it (one that was queued only when it fails too). A start refused by
    // the script's options (startIgnored), one refused because the options cannot be read, or one
    // from the command line (the caller is told there) lists none; a queued start that fails as it
    // begins lists one whatever its trigger, as its caller was answered when it queued.
    Published<RunningScriptList> failedStarts;
    // Whether the entry is in either list.
    bool lists(const RunningScriptPtr& entry) const {
        return runningScripts.value().contains(entry) || failedStarts.value().contains(entry);
    }

    // Never throws: answers the new running script (already last in `runningScripts`) or the
    // error (an ExecutorManagerError, or the file system's or the launch's error unchanged).
    // Every start of the program comes here: the script's stored options (contextFor), the
    // request's parameters bound to its declarations (a bad one fails it, badParameter, before
    // anything runs), its origin for TARNWICK_TRIGGER and the history, and the policy while a run
    // of the script goes on, as for an explicit context below.
    ExecutionResult start(const StartRequest& request);
    // The plain start (the default context), with the TARNWICK_* variables.
    ExecutionResult startExecution(const ScriptPtr& script);
    // A start in an explicit context (tests, benchmarks). A folder that does not exist, a bad
    // environment line or options that cannot be read (optionsStore) fail it (badContext), before
    // anything is written. While a run of the same script goes on, the context's policy decides:
    // another run, the start ignored (startIgnored), or the start deferred
    // (ExecutionResult::deferred) until the running one ends, after stopping it or not; a deferred
    // start that begins later is told by `deferredStartBegan`.
    ExecutionResult startExecution(const ScriptPtr& script, const RunContext& context);

    // Where starts with a trigger find the scripts' options (none: the defaults).
    void setOptionsStore(ScriptOptionsStore* store) { optionsStoreValue = store; }
    ScriptOptionsStore* optionsStore() const { return optionsStoreValue; }
    // The script's options for a start from `origin`; the folder follows one rule: the one in
    // the options, else the folder of the linked file, else the home folder.
    RunContext contextFor(const ScriptPtr& script, RunOrigin origin,
                          QStringList arguments = {}) const;

    // Starts waiting for a run of the script to end, and dropping them. A dropped start is
    // told by `deferredStartDropped`; every change of a script's waiting starts by
    // `deferredStartsChanged`.
    int deferredStarts(const QString& scriptId) const;
    void clearDeferredStarts(const QString& scriptId);
    // Those of the run's script.
    void clearDeferredStarts(const RunningScriptPtr& running);
    // Drops the waiting start whose run would have had the id; false when none has it.
    bool cancelDeferredStart(const QString& runId);
    // Every waiting start, in order: the id its run will have, and its script.
    std::vector<std::pair<QString, ScriptPtr>> deferredStartList() const;

    // Sends SIGINT to the run's process group if it still runs; the entry shows stopped at
    // once and stays listed. A process that ignores the signal goes on; its end follows later.
    // When it has not ended after `forceStopOfferDelay`, the entry offers a forced stop
    // (RunningScript::canForceStop). Stopping a run again that was asked to stop and has not
    // ended forces it, as `forceStop` does.
    void stop(const RunningScriptPtr& running);
    // Sends SIGTERM to the run's process group, then SIGKILL after `killDelay` if the run has
    // not ended by then. The run ends labelled as killed.
    void forceStop(const RunningScriptPtr& running);

    // Stops it, then removes every entry with its id from `runningScripts` in one change, and
    // deletes its log file. A run that goes on ignoring the interrupt is forced after the
    // offer delay, since no entry is left to force it from.
    void remove(const RunningScriptPtr& running);

    // The memory each run's log may take (its end is kept, two bytes per character); applies
    // to runs started afterwards. 0, the default, keeps the whole log: the application sets
    // its preference (8 MiB unless changed), while callers that read `logs` as a text that
    // only grows keep working until they read the raw chunks instead.
    static constexpr qint64 wholeLog = 0;
    void setLogTailBytes(qint64 bytes);
    qint64 logTailBytes() const { return tailBytes; }
    // The size beyond which a run's log file stops growing (the rest of the output only
    // reaches the tail in memory): an output without end would otherwise fill the disk.
    // Whether runs started afterwards decode their output into `RunningScript::logs` (the
    // default); without it only the raw chunks exist, for a caller that only passes them on.
    void setKeepsLogText(bool value) { keepsLogText = value; }
    static constexpr qint64 defaultLogFileLimit = qint64(1) << 30;
    void setLogFileLimit(qint64 bytes) { fileLimit = bytes; }

    static constexpr int defaultForceStopOfferDelay = 5000; // ms
    static constexpr int defaultKillDelay = 2000;           // ms
    void setStopDelays(int forceStopOfferMs, int killMs);

signals:
    void deferredStartBegan(const RunningScriptPtr& running, const ScriptPtr& script);
    // `shown` is the entry in `failedStarts` that shows the failure.
    void deferredStartFailed(const ScriptPtr& script, const AppError& error,
                             const RunningScriptPtr& shown);
    // A waiting start was cleared, or failed as it began: its run id will never run.
    void deferredStartDropped(const QString& runId, const QString& scriptId);
    void deferredStartsChanged(const QString& scriptId);
    // A start succeeded: `running` is listed now (for the run history).
    void runStarted(const ScriptPtr& script, const RunningScriptPtr& running);

private:
    struct Deferred {
        ScriptPtr script;
        RunContext context;
        QString runId;
    };
    ExecutionResult begin(const ScriptPtr& script, const RunContext& context, const QString& runId);
    ExecutionResult defer(const ScriptPtr& script, const RunContext& context);
    bool hasRunGoingOn(const QString& scriptId) const;
    // The failure of a start while the options cannot be read, else nothing.
    std::optional<AppError> unknownOptions();
    void showQueuedStarts(const QString& scriptId);
    ExecutionResult launch(const ScriptPtr& script, const RunContext& context,
                           const QString& runId);
    RunningScriptPtr listFailedStart(const ScriptPtr& script, const AppError& error);
    void dropFailedStarts(const QString& scriptId);
    void startDeferred(const QString& scriptId);
    void timeOut(ChildProcess* process);

    struct ActiveRun {
        ScriptPtr script;
        RunningScriptPtr running;
        std::shared_ptr<ChildProcess> process;
        QString file;
    };

    void processFinished(ChildProcess* process);
    void endOfRun(const ActiveRun& run);
    ActiveRun* activeRun(const RunningScriptPtr& running);
    void offerForceStop(ChildProcess* process);

    // Runs whose end has not been handled yet, by process: they keep what their end needs.
    std::map<ChildProcess*, ActiveRun> activeRuns;
    qint64 tailBytes = wholeLog;
    qint64 fileLimit = defaultLogFileLimit;
    bool keepsLogText = true;
    int forceStopOfferDelay = defaultForceStopOfferDelay;
    int killDelay = defaultKillDelay;
    ScriptOptionsStore* optionsStoreValue = nullptr;
    std::vector<Deferred> deferred;
    // The script of each entry in `failedStarts`.
    std::map<const RunningScript*, QString> failedStartScripts;
};
