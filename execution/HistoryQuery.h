#pragma once

#include "RunSummary.h"

#include <QDateTime>
#include <QString>

// Which recorded runs a listing of the history shows: those of scripts whose name holds a text,
// of one kind of outcome, started since a time. The default admits every run.
struct HistoryQuery {
    enum class Outcome { any, succeeded, failed, stopped, unknown };

    QString text;                   // in the script's name, any case; empty: any script
    Outcome outcome = Outcome::any; // failed includes timed out; stopped includes forced
    QDateTime since;                // invalid: any time

    static Outcome outcomeOf(const RunSummary& summary);
    bool admits(const RunSummary& summary) const;
};
