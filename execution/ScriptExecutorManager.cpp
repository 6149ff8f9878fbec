#include "ScriptExecutorManager.h"

#include "AppLogger.h"
#include "ChildProcess.h"
#include "ScriptFile.h"
#include "TemporaryFile.h"

#include <QPointer>
#include <QUrl>
#include <algorithm>

namespace {

constexpr mode_t ownerExecute = 0100;

QString urlText(const QString& path) {
    return QUrl::fromLocalFile(path).toString();
}

} // namespace

ScriptExecutorManager::ScriptExecutorManager(QObject* parent)
    : QObject(parent), runningScripts(RunningScriptList{}) {}

// Children that still run are left running, as at the end of the program.
ScriptExecutorManager::~ScriptExecutorManager() = default;

ExecutionResult ScriptExecutorManager::startExecution(const ScriptPtr& script) {
    if (!script) {
        return ExecutionResult::failure(makeError(ExecutorManagerError::inconsistency));
    }
    // Blanks count as text: only a text without any character is empty.
    if (script->content().isEmpty()) {
        return ExecutionResult::failure(makeError(ExecutorManagerError::scriptIsEmpty));
    }
    const std::optional<QString> location = tempraryFile();
    if (!location) {
        return ExecutionResult::failure(makeError(ExecutorManagerError::internalError));
    }
    const QString file = *location + QStringLiteral(".sh");
    AppLogger::debug(QStringLiteral("Save script to ") + urlText(file));

    // Read again: a linked script's file is read at this moment.
    if (auto error = ScriptFile::writePrivately(file, script->content().toUtf8())) {
        return ExecutionResult::failure(*error);
    }
    const auto mode = ScriptFile::permissions(file);
    if (const auto* error = std::get_if<AppError>(&mode)) {
        return ExecutionResult::failure(*error);
    }
    if (auto error = ScriptFile::setPermissions(file, std::get<mode_t>(mode) | ownerExecute)) {
        return ExecutionResult::failure(*error);
    }

    auto running = RunningScript::create(script->name());
    running->setKeep(script->keepLog());
    AppLogger::debug(QStringLiteral("try to execute ") + urlText(file));

    // Executing the file itself lets its interpreter line choose the interpreter; the three
    // arguments reach the script as its first three positional arguments.
    auto process = std::make_shared<ChildProcess>(
        file, QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), file});
    ChildProcess* key = process.get();
    connect(key, &ChildProcess::finished, this, [this, key] { processFinished(key); });

    running->setProcess(process);
    running->setRunning(true);
    if (auto error = running->startCapturingOutput()) {
        return ExecutionResult::failure(*error);
    }
    if (auto error = process->launch()) {
        return ExecutionResult::failure(*error);
    }
    activeRuns.emplace(key, ActiveRun{script, running, std::move(process), file});
    runningScripts.modify([&](RunningScriptList& list) { list.append(running); });
    emit runStarted(script, running);
    return ExecutionResult::success(running);
}

void ScriptExecutorManager::processFinished(ChildProcess* process) {
    auto found = activeRuns.find(process);
    if (found == activeRuns.end()) {
        return;
    }
    // Handle the end once the output written before it is in the log. The run stays in
    // `activeRuns` until then, so the waiting callback holds nothing of it.
    QPointer<ScriptExecutorManager> self(this);
    found->second.running->whenOutputDrained([self, process] {
        if (!self) {
            return;
        }
        auto run = self->activeRuns.find(process);
        if (run == self->activeRuns.end()) {
            return;
        }
        ActiveRun ended = std::move(run->second);
        self->activeRuns.erase(run);
        self->endOfRun(ended);
    });
}

void ScriptExecutorManager::endOfRun(const ActiveRun& run) {
    AppLogger::debug(QStringLiteral("script ") + run.script->name() +
                     QStringLiteral(" ended with code ") +
                     QString::number(run.process->terminationStatus()) + QStringLiteral(")"));
    run.running->setProcess(nullptr);
    run.running->recordEnd(run.process->exitCode(), run.process->terminationSignal());
    run.running->setRunning(false);
    if (!run.running->keep()) {
        RunningScriptPtr running = run.running;
        QMetaObject::invokeMethod(
            this, [this, running] { remove(running); }, Qt::QueuedConnection);
    }
    const auto mode = ScriptFile::permissions(run.file);
    if (const auto* error = std::get_if<AppError>(&mode)) {
        AppLogger::error(*error, "startExecution(of:)", __LINE__);
        return;
    }
    if (auto error = ScriptFile::setPermissions(run.file, std::get<mode_t>(mode) ^ ownerExecute)) {
        AppLogger::error(*error, "startExecution(of:)", __LINE__);
    }
}

void ScriptExecutorManager::stop(const RunningScriptPtr& running) {
    if (!running) {
        return;
    }
    if (auto process = running->process(); process && process->isRunning()) {
        process->interrupt();
        running->recordStopRequested();
    }
    running->setProcess(nullptr);
    running->setRunning(false);
}

void ScriptExecutorManager::remove(const RunningScriptPtr& running) {
    if (!running) {
        return;
    }
    stop(running);
    const QString id = running->id();
    const RunningScriptList& list = runningScripts.value();
    const bool listed = std::any_of(list.begin(), list.end(),
                                    [&](const RunningScriptPtr& r) { return r->id() == id; });
    if (!listed) {
        return; // nothing changes, so nothing is published
    }
    runningScripts.modify([&](RunningScriptList& entries) {
        entries.removeIf([&](const RunningScriptPtr& r) { return r->id() == id; });
    });
}
