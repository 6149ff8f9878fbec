#pragma once

#include "HistoryRun.h"

#include <QDateTime>
#include <QLabel>
#include <QTimer>
#include <functional>
#include <optional>

class RunHistory;

// A script pane's line about its last recorded run: "Last run 2 h ago: succeeded in 4 s". The
// text is a link (mouse or keyboard) that asks the window to select that run in the sidebar's
// History section. Loaded in the background, again after each run of the script ends and after
// a clear; the age is refreshed every minute. Without a history it stays hidden.
class LastRunsLine : public QLabel {
    Q_OBJECT
public:
    explicit LastRunsLine(QString scriptId, QWidget* parent = nullptr);

    void setHistory(RunHistory* value);
    RunHistory* history() const { return historyValue; }

    // The run the line tells of, once loaded.
    const std::optional<RunSummary>& lastRun() const { return last; }
    // The line's text without its markup.
    QString plainText() const;
    // Asks the window to select the run (what a click does).
    void showRun();
    // True once the first answer of the history has been shown.
    bool isLoaded() const { return loaded; }

    // The clock (tests set their own).
    void setCurrentDateProvider(std::function<QDateTime()> provider);

    void reload();

private:
    void refreshText();

    const QString scriptId;
    RunHistory* historyValue = nullptr;
    std::optional<RunSummary> last;
    bool loaded = false;
    QString plain;
    QTimer ageTimer;
    std::function<QDateTime()> currentDate = [] { return QDateTime::currentDateTime(); };
};
