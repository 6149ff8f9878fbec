#pragma once

#include "AppError.h"

#include <QString>
#include <optional>

class RunningScript;

// How a run stands or how it ended, as the log viewer, the sidebar and the end-of-run
// notifications tell it: still running, asked to stop but not yet ended, stopped by the user,
// forced to stop, ended with an exit status, ended by a signal, or never started.
class RunOutcome {
public:
    enum class State {
        running,    // started and not yet ended
        stopping,   // the user stopped it; the process has not ended yet
        succeeded,  // exited with status 0
        failed,     // exited with another status, or was ended by a signal
        notStarted, // the start failed
        stopped,    // ended after the user stopped it (whatever its status): not a failure
        killed      // ended after the user forced it to stop (SIGTERM, then SIGKILL)
    };

    // What the run shows now.
    static RunOutcome of(const RunningScript& running);
    static RunOutcome startFailure(const AppError& error);

    State state() const { return stateValue; }
    bool hasEnded() const { return stateValue != State::running && stateValue != State::stopping; }
    // A non-zero status, a signal, or a start that failed.
    bool isFailure() const {
        return stateValue == State::failed || stateValue == State::notStarted;
    }
    // The run ended after the user had asked it to stop.
    bool wasStoppedByUser() const { return stoppedByUser; }
    // Stopping: the run ignored the stop long enough that it can be forced.
    bool canForceStop() const { return forceAvailable; }
    std::optional<int> exitCode() const { return exitCodeValue; }
    std::optional<int> signal() const { return signalValue; }

    // "Exited with status 3", "Stopped by signal 11 (SIGSEGV)", "Could not start: ...",
    // "Stopping…", "Stopped", "Killed"; empty while the run goes on.
    QString text() const;

    // "SIGINT" for 2; empty for a number without a name.
    static QString signalName(int signal);
    // An error as one sentence or two: its description and its reason.
    static QString describe(const AppError& error);

private:
    State stateValue = State::running;
    std::optional<int> exitCodeValue;
    std::optional<int> signalValue;
    bool stoppedByUser = false;
    bool forceAvailable = false;
    QString startError;
};
