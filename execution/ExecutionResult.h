#pragma once

#include "AppError.h"

#include <QString>
#include <memory>
#include <utility>
#include <variant>

class RunningScript;
using RunningScriptPtr = std::shared_ptr<RunningScript>;

// What a start answers: the new running script, or the error that prevented it.
class ExecutionResult {
public:
    static ExecutionResult success(RunningScriptPtr running) {
        return ExecutionResult(std::move(running));
    }
    static ExecutionResult failure(AppError error) { return ExecutionResult(std::move(error)); }
    // The start waits for a run of the same script to end (its options queue starts, or stop
    // the running one first): it succeeded, but there is no running script yet. `runId` is the
    // id its run will have when it begins.
    static ExecutionResult deferred(QString runId) {
        return ExecutionResult(Deferred{std::move(runId)});
    }
    bool isDeferred() const { return std::holds_alternative<Deferred>(value); }
    // Empty unless deferred.
    QString deferredRunId() const {
        const auto* start = std::get_if<Deferred>(&value);
        return start ? start->runId : QString();
    }

    bool ok() const { return !std::holds_alternative<AppError>(value); }
    explicit operator bool() const { return ok(); }

    // Null on failure.
    RunningScriptPtr runningScript() const {
        const auto* running = std::get_if<RunningScriptPtr>(&value);
        return running ? *running : nullptr;
    }
    // Empty (code 0, no domain) on success.
    AppError error() const {
        const auto* error = std::get_if<AppError>(&value);
        return error ? *error : AppError{};
    }

    // On failure, the entry that shows it beside the runs (ScriptExecutorManager::failedStarts),
    // when the executor listed one.
    RunningScriptPtr failedStart() const { return failedStartValue; }
    ExecutionResult& withFailedStart(RunningScriptPtr entry) {
        failedStartValue = std::move(entry);
        return *this;
    }

private:
    struct Deferred {
        QString runId;
    };
    explicit ExecutionResult(Deferred start) : value(std::move(start)) {}
    explicit ExecutionResult(RunningScriptPtr running) : value(std::move(running)) {}
    explicit ExecutionResult(AppError error) : value(std::move(error)) {}

    std::variant<RunningScriptPtr, Deferred, AppError> value;
    RunningScriptPtr failedStartValue;
};
