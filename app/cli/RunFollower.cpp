#include "RunFollower.h"

void RunFollower::runOutput(const QString& runId, const QString& text) {
    if (!runIdValue.isEmpty() && runId == runIdValue && onOutput) {
        onOutput(text);
    }
}

void RunFollower::runEnded(const QString& runId, const QString&, int exitCode, int signalNumber) {
    if (!runIdValue.isEmpty() && runId == runIdValue && onEnded) {
        onEnded(exitCode, signalNumber);
    }
}
