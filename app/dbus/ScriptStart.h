#pragma once

#include "ScriptExecutorManager.h"
#include "ScriptsManager.h"
#include "StartRequest.h"

#include <QString>

// A start asked for from outside the program (the bus, the command line): find the script by id
// or exact name, start it with an executor, and say in one sentence what went wrong.
class ScriptStart {
public:
    ScriptStart() = delete;

    enum class Failure {
        none,
        noSuchScript,
        ambiguousName,
        emptyScript,
        launchFailed,
        badParameter, // an unknown name, a required value missing (the message names it)
    };

    struct Outcome {
        Failure failure = Failure::none;
        QString message;          // a sentence, when failed
        ScriptPtr script;         // the script found
        RunningScriptPtr running; // after a successful start
        // After a start that waits for the script's running one to end (its options queue
        // starts, or stop the running one first): the id its run will have.
        QString queuedRunId;
    };

    // Only finds the script (ScriptLookup); `script` is set unless it failed.
    static Outcome find(const ScriptList& scripts, const QString& idOrName);

    // Starts the request's script (found before) with the executor and tells the outcome in a
    // sentence; a start failure is also logged under `function` unless it is null (the command
    // line tells its user directly). A start that the script's options defer succeeds with
    // `queuedRunId` and no `running`. Nothing asks for parameters here: one not given takes its
    // default, so a missing required one fails (badParameter).
    static Outcome start(ScriptExecutorManager& executor, const StartRequest& request,
                         const char* function);
    // This process is the service of a systemd timer that Tarnwick wrote (and not a script's
    // run, which inherits TARNWICK_TRIGGER too).
    static bool startedBySystemdTimer();
};
