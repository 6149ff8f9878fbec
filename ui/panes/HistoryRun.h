#pragma once

#include "RunOutcome.h"
#include "RunSummary.h"

#include <QDateTime>
#include <QIcon>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <memory>

// One recorded run as the window shows it: the summary the history keeps, wrapped in an object
// so that a sidebar row and a pane can refer to it, and the texts and state its row, its pane
// and a script's "Last run" line show.
class HistoryRun : public QObject {
    Q_OBJECT
public:
    // Asks the window to select a run (posted on the default centre; userInfo "run": a
    // HistoryRunPtr).
    static const char* const showRunNotification; // "ShowHistoryRun"
    static const char* const runKey;              // "run"

    explicit HistoryRun(RunSummary summary, QObject* parent = nullptr);

    const RunSummary& summary() const { return summaryValue; }
    QString id() const { return summaryValue.id; }

    // The state whose icon the row shows (an unknown end shows as stopped).
    static RunOutcome::State stateOf(const RunSummary& summary);
    // The icon of its row: the state's, or its own for an end nobody saw.
    static QIcon iconOf(const RunSummary& summary);
    // "17:52:19 · 4 s" for a run of today, "2 Jan 17:52 · 4 s" for an earlier one.
    static QString detailText(const RunSummary& summary, const QDateTime& now);
    // "Name\nStarted at 17:52:19, ran 4 s\nSucceeded".
    static QString toolTip(const RunSummary& summary);
    // "Last run 2 h ago: succeeded in 4 s", "Last run just now: failed with status 3 after 1 s".
    static QString lastRunText(const RunSummary& summary, const QDateTime& now);
    // "just now", "5 min ago", "2 h ago", "1 day ago", "3 days ago".
    static QString ageText(const QDateTime& then, const QDateTime& now);
    // "succeeded in 4 s", "failed with status 3 after 4 s", "stopped after 4 s", ...
    static QString endText(const RunSummary& summary);

private:
    RunSummary summaryValue;
};

using HistoryRunPtr = std::shared_ptr<HistoryRun>;
Q_DECLARE_METATYPE(HistoryRunPtr)
