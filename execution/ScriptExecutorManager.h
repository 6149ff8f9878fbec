#pragma once

#include "ExecutionResult.h"
#include "ExecutorManagerError.h"
#include "Published.h"
#include "RunningScript.h"
#include "Script.h"

#include <QList>
#include <QObject>
#include <QString>
#include <map>
#include <memory>

using RunningScriptList = QList<RunningScriptPtr>;

// Runs scripts: each start writes the script's text to a new private temporary file, makes it
// executable and executes the file itself (its interpreter line chooses the interpreter) with
// the arguments "/bin/sh", "-c" and the file's path, in a process group of its own.
// All calls and all publications happen on the main thread.
class ScriptExecutorManager : public QObject {
    Q_OBJECT
public:
    explicit ScriptExecutorManager(QObject* parent = nullptr);
    ~ScriptExecutorManager() override;

    // In start order; one notification per change.
    Published<RunningScriptList> runningScripts;

    // Never throws: answers the new running script (already last in `runningScripts`) or the
    // error (an ExecutorManagerError, or the file system's or the launch's error unchanged).
    ExecutionResult startExecution(const ScriptPtr& script);

    // Sends SIGINT to the run's process group if it still runs; the entry shows stopped at
    // once and stays listed. A process that ignores the signal goes on; its end follows later.
    void stop(const RunningScriptPtr& running);

    // Stops it, then removes every entry with its id from `runningScripts` in one change.
    void remove(const RunningScriptPtr& running);

signals:
    // A start succeeded: `running` is listed now (for the run history).
    void runStarted(const ScriptPtr& script, const RunningScriptPtr& running);

private:
    struct ActiveRun {
        ScriptPtr script;
        RunningScriptPtr running;
        std::shared_ptr<ChildProcess> process;
        QString file;
    };

    void processFinished(ChildProcess* process);
    void endOfRun(const ActiveRun& run);

    // Runs whose end has not been handled yet, by process: they keep what their end needs.
    std::map<ChildProcess*, ActiveRun> activeRuns;
};
