/*
 * Reduces a run's end flags and exit code to one outcome, which the filter compares along with
 * start time and name.
 */
#include "HistoryQuery.h"

HistoryQuery::Outcome HistoryQuery::outcomeOf(const RunSummary& summary) {
    if (summary.endUnknown) {
        return Outcome::unknown;
    }
    // Tested before stopped and forced, so a timed-out run that was also forced counts as failed.
    if (summary.timedOut) {
        return Outcome::failed;
    }
    if (summary.stopped || summary.forced) {
        return Outcome::stopped;
    }
    return summary.exitCode && *summary.exitCode == 0 ? Outcome::succeeded : Outcome::failed;
}

bool HistoryQuery::admits(const RunSummary& summary) const {
    if (outcome != Outcome::any && outcomeOf(summary) != outcome) {
        return false;
    }
    if (since.isValid() && summary.start < since) {
        return false;
    }
    return text.isEmpty() || summary.scriptName.contains(text, Qt::CaseInsensitive);
}
