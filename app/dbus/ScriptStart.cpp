#include "ScriptStart.h"

#include "AppLogger.h"
#include "RunOutcome.h"
#include "ScriptLookup.h"
#include "StartFailure.h"

namespace {

QString quoted(const QString& text) {
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

} // namespace

ScriptStart::Outcome ScriptStart::find(const ScriptList& scripts, const QString& idOrName) {
    Outcome outcome;
    const ScriptLookup::Result found = ScriptLookup::find(scripts, idOrName);
    switch (found.outcome) {
    case ScriptLookup::Outcome::found:
        outcome.script = found.script;
        break;
    case ScriptLookup::Outcome::notFound:
        outcome.failure = Failure::noSuchScript;
        outcome.message =
            QStringLiteral("No script has the id or name ") + quoted(idOrName) + QLatin1Char('.');
        break;
    case ScriptLookup::Outcome::ambiguous:
        outcome.failure = Failure::ambiguousName;
        // The name is filled in last, so a "%1" within it stays as typed. For two matches: "2
        // scripts are named “Backup”; name one by its id (tarnwick list)."
        outcome.message = QStringLiteral("%1 scripts are named %2; name one by its id "
                                         "(tarnwick list).")
                              .arg(found.matches)
                              .arg(quoted(idOrName));
        break;
    }
    return outcome;
}

bool ScriptStart::startedBySystemdTimer() {
    return !qEnvironmentVariableIsEmpty("INVOCATION_ID") &&
           qgetenv("TARNWICK_TRIGGER") == "schedule" &&
           qEnvironmentVariableIsEmpty("TARNWICK_RUN_ID");
}

ScriptStart::Outcome ScriptStart::start(ScriptExecutorManager& executor,
                                        const StartRequest& request, const char* function) {
    Outcome outcome;
    const ScriptPtr& script = request.script;
    outcome.script = script;
    const ExecutionResult result = executor.start(request);
    if (result.isDeferred()) {
        outcome.queuedRunId = result.deferredRunId();
        return outcome;
    }
    if (result) {
        outcome.running = result.runningScript();
        return outcome;
    }
    const AppError error = result.error();
    if (isError(error, ExecutorManagerError::badParameter)) {
        outcome.failure = Failure::badParameter;
        outcome.message = error.failureReason;
        return outcome;
    }
    if (function) {
        AppLogger::error(error, function, __LINE__);
    }
    const bool empty = error.domain == QLatin1String("ExecutorManagerError") &&
                       error.code == static_cast<int>(ExecutorManagerError::scriptIsEmpty);
    if (empty) {
        outcome.failure = Failure::emptyScript;
        outcome.message =
            QStringLiteral("The script ") + quoted(script->name()) + QStringLiteral(" is empty.");
        return outcome;
    }
    outcome.failure = Failure::launchFailed;
    if (error.domain == QLatin1String("ExecutorManagerError") &&
        (error.code == static_cast<int>(ExecutorManagerError::startIgnored) ||
         error.code == static_cast<int>(ExecutorManagerError::badContext))) {
        outcome.message = QStringLiteral("The script ") + quoted(script->name()) +
                          QStringLiteral(" was not started: ") + RunOutcome::describe(error);
        return outcome;
    }
    // The sentences of the window's failed-start row, not the system's bare words ("Exec
    // format error").
    outcome.message = QStringLiteral("The script ") + quoted(script->name()) +
                      QStringLiteral(" could not be started: ") +
                      StartFailure::explanation(script->content(), error);
    return outcome;
}
