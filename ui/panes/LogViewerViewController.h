#pragma once

#include "ScriptExecutorInjectionProtocol.h"
#include "Subscription.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

class HVCodeEditorTextView;
class QLabel;
class QPushButton;
class RunningScript;
class ScriptExecutorManager;
using RunningScriptPtr = std::shared_ptr<RunningScript>;

// The pane that shows one run: a label with its start time (and, while it runs, the elapsed
// time, refreshed every second) above its live log in a read-only editor without highlighting.
//
// Use: `new LogViewerViewController(running, parent)`; `setScriptExecutor` may be called at any
// time (the pane keeps it and calls nothing on it). A pane made without a running script shows
// an empty label and no log. Destroying the pane ends the log subscription and the timer.
class LogViewerViewController : public QWidget, public ScriptExecutorInjectionProtocol {
    Q_OBJECT
public:
    explicit LogViewerViewController(RunningScriptPtr runningScript, QWidget* parent = nullptr);
    ~LogViewerViewController() override;

    RunningScriptPtr runningScript() const { return running; }

    ScriptExecutorManager* scriptExecutor() const override { return executor; }
    void setScriptExecutor(ScriptExecutorManager* value) override { executor = value; }

    void updateRunningFromLabel();
    // Shows how the run stands beside the start time: nothing while it runs, then how it
    // ended ("Exited with status 3", "Stopped by signal 2 (SIGINT)").
    void updateOutcomeLabel();
    // Shows a new log text, keeping the selection and the caret where they were. When the text
    // extends the one shown, only the new part is added.
    void updateLog(const QString& text);

    // The clock of the elapsed time (tests set their own).
    void setCurrentDateProvider(std::function<QDateTime()> provider);

    // Whole seconds as "%2dh%0.2dm%0.2ds" (hours padded to two places, minutes and seconds
    // with two digits), for example " 1h02m05s".
    static QString formatElapsedTime(double seconds);

    // The editor keeps at most this many characters and lines of a log (its end), as a
    // terminal's scroll-back does: each line costs the editor microseconds to add or remove
    // and about a hundred bytes, so that a run that writes without end could otherwise freeze
    // the window and fill the memory. The whole output is in the run's log file.
    static constexpr qsizetype defaultMaximumShownLength = 2 * 1024 * 1024;
    static constexpr int defaultMaximumShownLines = 10000;
    void setMaximumShownLength(qsizetype length);
    void setMaximumShownLines(int lines);
    // New text longer than this (or of more lines) goes into the editor in slices, one per
    // turn of the event loop. While the user has scrolled up and the editor is full, nothing
    // is added (the lines read stay in place) until the view is back at the end.
    static constexpr qsizetype defaultAppendSliceLength = 32 * 1024;
    static constexpr int defaultAppendSliceLines = 400;
    void setAppendSliceLength(qsizetype length);
    // Whether the view follows the end of the log: until the user scrolls up, and again once
    // they scroll back to the end.
    bool isFollowingEnd() const { return followEnd; }
    // True while received text still waits to be shown.
    bool isAppendPending() const { return !pending.isEmpty() || pendingClear; }
    qsizetype maximumShownLengthValue() const { return maximumShownLength; }
    // The number of characters at the log's start that are not shown.
    qsizetype trimmedCharacters() const { return trimmedLength; }
    QLabel* trimmedLabel() const { return trimmedLabelValue; }
    QPushButton* openFullLogButton() const { return openFullLogValue; }
    QPushButton* saveLogButton() const { return saveLogValue; }
    // Opens the run's log file with the desktop's default application.
    void openFullLog();
    // Asks where to, then copies the run's log file there off the main thread.
    void saveLogAs();
    // Copies the log file to `destination` off the main thread; `done` gets the error text
    // (empty on success) on the main thread, if the pane still exists.
    void copyLogTo(const QString& destination, std::function<void(const QString& error)> done);

    QLabel* runningFromLabel() const { return runningFromLabelValue; }
    QLabel* outcomeLabel() const { return outcomeLabelValue; }
    QLabel* outcomeIcon() const { return outcomeIconValue; }
    QPushButton* stopButton() const { return stopButtonValue; }
    HVCodeEditorTextView* codeEditorView() const { return codeEditorViewValue; }
    bool isTimerActive() const { return updateTimer.isActive(); }

private:
    // Cuts the start of the shown text when it is too long: the characters and lines removed.
    std::pair<int, int> trimShownText();
    void appendPendingSlice();
    // `nowIfAllowed`: within this call when the budget allows, otherwise from the event loop.
    void scheduleSlice(bool nowIfAllowed);
    void boundPending();
    void updateTrimmedLabel();
    void scrolled();

    QLabel* runningFromLabelValue = nullptr;
    QLabel* outcomeLabelValue = nullptr;
    QLabel* outcomeIconValue = nullptr;
    QLabel* trimmedLabelValue = nullptr;
    QWidget* trimmedBar = nullptr;
    QPushButton* openFullLogValue = nullptr;
    QPushButton* saveLogValue = nullptr;
    QPushButton* stopButtonValue = nullptr;
    HVCodeEditorTextView* codeEditorViewValue = nullptr;
    ScriptExecutorManager* executor = nullptr;
    RunningScriptPtr running;
    Subscription logSubscription;
    QTimer updateTimer;
    // Positions in the whole output (UTF-16 units, counting what the run no longer keeps in
    // memory): the end of the text received (in the editor or pending) and the start of the
    // editor's text; and the end of the received text, to recognise a log that grew.
    qsizetype shownLength = 0;
    qsizetype trimmedLength = 0;
    QString shownTail;
    qsizetype maximumShownLength = defaultMaximumShownLength;
    int maximumShownLines = defaultMaximumShownLines;
    qsizetype appendSliceLength = defaultAppendSliceLength;
    // Received text not yet in the editor, with its line count; the editor is emptied first
    // when `pendingClear`.
    QString pending;
    qsizetype pendingLines = 0;
    bool pendingClear = false;
    bool sliceScheduled = false;
    bool followEnd = true;
    bool adjustingView = false;
    QElapsedTimer trimmedLabelClock;
    // The editor's share of the window's time (see scheduleSlice), in nanoseconds.
    static constexpr qint64 editorBurst = 20'000'000;
    static constexpr qint64 floodSliceWait = 50'000'000;
    void refillEditorBudget();
    QElapsedTimer editorClock;
    qint64 editorBudget = editorBurst;
    qint64 budgetAt = 0;
    bool lastSliceSkipped = false;
    std::function<QDateTime()> currentDate = [] { return QDateTime::currentDateTime(); };
};
