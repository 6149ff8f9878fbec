/*
 * Sums up a running or ended script as one state with its exit status or signal, and words that
 * state for display. The value is a snapshot: `of` asks the script once, and `text` works from the
 * copied fields alone, so a later change needs a new call. A start that failed before there was a
 * script to ask goes through `startFailure` and gives the same notStarted state.
 */
#include "RunOutcome.h"

#include "RunningScript.h"

#include <QCoreApplication>
#include <cstring>

RunOutcome RunOutcome::of(const RunningScript& running) {
    if (running.neverStarted()) {
        RunOutcome outcome;
        outcome.stateValue = State::notStarted;
        outcome.startError = running.logs.value();
        return outcome;
    }
    RunOutcome outcome;
    outcome.stoppedByUser = running.wasStopped();
    if (!running.hasEnded()) {
        // A run that has not ended is stopping only when a stop was asked for and it no longer
        // reports itself as running; without a stop request it counts as running whatever
        // isRunning says.
        outcome.stateValue =
            running.isRunning() || !running.wasStopped() ? State::running : State::stopping;
        outcome.forceAvailable = running.canForceStop();
        return outcome;
    }
    outcome.exitCodeValue = running.exitCode();
    outcome.signalValue = running.terminationSignal();
    // The first match wins, and the exit status decides only when none matches: a run that exits
    // with 0 after a stop request is stopped, not succeeded.
    if (running.wasTimedOut()) {
        outcome.stateValue = State::timedOut;
    } else if (running.wasForced()) {
        outcome.stateValue = State::killed;
    } else if (running.wasStopped()) {
        outcome.stateValue = State::stopped;
    } else {
        // A run without an exit code, such as one ended by a signal, counts as failed.
        outcome.stateValue =
            outcome.exitCodeValue && *outcome.exitCodeValue == 0 ? State::succeeded : State::failed;
    }
    return outcome;
}

RunOutcome RunOutcome::startFailure(const AppError& error) {
    RunOutcome outcome;
    outcome.stateValue = State::notStarted;
    outcome.startError = describe(error);
    return outcome;
}

QString RunOutcome::text() const {
    const auto tr = [](const char* text) {
        return QCoreApplication::translate("RunOutcome", text);
    };
    switch (stateValue) {
    case State::running:
        return {};
    case State::stopping:
        return forceAvailable ? tr("Stopping… (not responding: Force Stop ends it)")
                              : tr("Stopping…");
    case State::stopped:
        return tr("Stopped");
    case State::killed:
        return tr("Killed");
    case State::timedOut:
        return tr("Timed out");
    case State::succeeded:
    case State::failed:
        // An exit status is told before a signal; "Ended" remains for a run that has neither.
        if (exitCodeValue) {
            return tr("Exited with status %1").arg(*exitCodeValue);
        }
        if (signalValue) {
            const QString name = signalName(*signalValue);
            return name.isEmpty() ? tr("Stopped by signal %1").arg(*signalValue)
                                  : tr("Stopped by signal %1 (%2)").arg(*signalValue).arg(name);
        }
        return tr("Ended");
    case State::notStarted:
        return tr("Could not start: %1").arg(startError);
    }
    return {};
}

QString RunOutcome::signalName(int signal) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    // glibc answers the name without its prefix ("SEGV" for 11) and null for an unknown number.
    // Where the function is not there, the name stays empty and `text` shows the number alone.
    if (const char* abbreviation = ::sigabbrev_np(signal)) {
        return QStringLiteral("SIG") + QString::fromLatin1(abbreviation);
    }
#else
    (void)signal;
#endif
    return {};
}

QString RunOutcome::describe(const AppError& error) {
    QString text = error.description.trimmed();
    QString reason = error.failureReason.trimmed();
    // Only the reason is given a full stop: "Cannot open it." and "access denied" become "Cannot
    // open it. access denied."
    if (!reason.isEmpty() && !reason.endsWith(QLatin1Char('.'))) {
        reason += QLatin1Char('.');
    }
    if (text.isEmpty()) {
        return reason;
    }
    if (!reason.isEmpty()) {
        text += QLatin1Char(' ') + reason;
    }
    return text;
}
