#pragma once

#include "RunStatistics.h"
#include "ScriptExecutorManager.h"
#include "ScriptsManager.h"
#include "Subscription.h"

#include <QObject>
#include <QSet>

// Counts every run the executor starts, wherever it was started (tray, hot key, launcher, main
// window, bus), and how it ended, into RunStatistics. A run is told apart by its script's name
// when it started, as the bus does: a name that two scripts share counts for neither.
class RunStatisticsRecorder : public QObject {
public:
    RunStatisticsRecorder(ScriptsManager& scriptsManager, ScriptExecutorManager& executor,
                          RunStatistics& statistics, QObject* parent = nullptr);

private:
    void runsChanged(const RunningScriptList& runs);

    ScriptsManager& store;
    RunStatistics& statistics;
    QSet<QString> seenRuns;
    Subscription runsSubscription;
};
