#pragma once

#include "ScriptExecutorInjectionProtocol.h"
#include "Subscription.h"

#include <QDateTime>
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

    // The editor keeps at most this many characters of a log (its end): a run that writes
    // without end would otherwise fill the memory twice, once in the log and once in the view.
    static constexpr qsizetype defaultMaximumShownLength = 4 * 1024 * 1024;
    void setMaximumShownLength(qsizetype length);
    // New text longer than this goes into the editor in slices of about this length, one per
    // turn of the event loop.
    static constexpr qsizetype defaultAppendSliceLength = 32 * 1024;
    void setAppendSliceLength(qsizetype length);
    // True while received text still waits to be shown.
    bool isAppendPending() const { return !pending.isEmpty() || pendingClear; }
    qsizetype maximumShownLengthValue() const { return maximumShownLength; }
    // The number of characters at the log's start that are not shown.
    qsizetype trimmedCharacters() const { return trimmedLength; }
    QLabel* trimmedLabel() const { return trimmedLabelValue; }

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
    void updateTrimmedLabel();

    QLabel* runningFromLabelValue = nullptr;
    QLabel* outcomeLabelValue = nullptr;
    QLabel* outcomeIconValue = nullptr;
    QLabel* trimmedLabelValue = nullptr;
    QPushButton* stopButtonValue = nullptr;
    HVCodeEditorTextView* codeEditorViewValue = nullptr;
    ScriptExecutorManager* executor = nullptr;
    RunningScriptPtr running;
    Subscription logSubscription;
    QTimer updateTimer;
    // The length of the log that the editor reflects (UTF-16 units), of which the first
    // `trimmedLength` are not in it, and the end of that log, to recognise a log that grew.
    qsizetype shownLength = 0;
    qsizetype trimmedLength = 0;
    QString shownTail;
    qsizetype maximumShownLength = defaultMaximumShownLength;
    qsizetype appendSliceLength = defaultAppendSliceLength;
    // Received text not yet in the editor; the editor is emptied first when `pendingClear`.
    QString pending;
    bool pendingClear = false;
    bool sliceScheduled = false;
    std::function<QDateTime()> currentDate = [] { return QDateTime::currentDateTime(); };
};
