/*
 * Turns changes of the executor's run list into start and end counts. A run not seen before is
 * matched to a script by name and its start is recorded. Its ended signal then records success or
 * failure under the script id taken at the start.
 */
#include "RunStatisticsRecorder.h"

#include "RunOutcome.h"
#include "RunningScript.h"

RunStatisticsRecorder::RunStatisticsRecorder(ScriptsManager& scriptsManager,
                                             ScriptExecutorManager& executor,
                                             RunStatistics& statisticsRef, QObject* parent)
    : QObject(parent), store(scriptsManager), statistics(statisticsRef) {
    runsSubscription = executor.runningScripts.subscribe(
        [this](const RunningScriptList& runs) { runsChanged(runs); });
}

void RunStatisticsRecorder::runsChanged(const RunningScriptList& runs) {
    QSet<QString> listed;
    for (const RunningScriptPtr& running : runs) {
        listed.insert(running->id());
        if (seenRuns.contains(running->id())) {
            continue;
        }
        // Marked before the lookup, so a run without a match is not tried again.
        seenRuns.insert(running->id());
        ScriptPtr script;
        for (const ScriptPtr& candidate : store.scripts.value()) {
            if (candidate->name() == running->name()) {
                // Stops at the second match; a third would set the script again.
                if (script) {
                    script.reset();
                    break;
                }
                script = candidate;
            }
        }
        if (!script) {
            continue;
        }
        const QString scriptId = script->id();
        statistics.recordStart(scriptId, running->startDate().toUTC());
        // A shared pointer captured here would make the run keep itself alive.
        RunningScript* raw = running.get();
        connect(raw, &RunningScript::ended, this, [this, raw, scriptId] {
            statistics.recordEnd(scriptId,
                                 RunOutcome::of(*raw).state() == RunOutcome::State::succeeded);
        });
    }
    // Runs that left the list are forgotten; their ids are never reused.
    seenRuns &= listed;
}
