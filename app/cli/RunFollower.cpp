/*
 * Matches ends of runs to the awaited id: while the id is empty they are kept by run, then
 * setRunId() reports the matching one and drops the rest.
 */
#include "RunFollower.h"

void RunFollower::setRunId(const QString& id) {
    runIdValue = id;
    const auto found = earlyEnds.constFind(id);
    if (found == earlyEnds.constEnd()) {
        earlyEnds.clear();
        return;
    }
    const auto [exitCode, signalNumber] = *found;
    earlyEnds.clear();
    // Queued, since QCoreApplication::exit() called from onEnded would do nothing before exec().
    QMetaObject::invokeMethod(
        this,
        [this, exitCode = exitCode, signalNumber = signalNumber] {
            if (onEnded) {
                onEnded(exitCode, signalNumber);
            }
        },
        Qt::QueuedConnection);
}

void RunFollower::runFinished(const QString& runId, int exitCode, int signalNumber) {
    if (runIdValue.isEmpty()) {
        earlyEnds.insert(runId, {exitCode, signalNumber});
        return;
    }
    if (runId == runIdValue && onEnded) {
        onEnded(exitCode, signalNumber);
    }
}
