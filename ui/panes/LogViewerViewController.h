#pragma once

#include "Subscription.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>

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
class LogViewerViewController : public QWidget {
    Q_OBJECT
public:
    explicit LogViewerViewController(RunningScriptPtr runningScript, QWidget* parent = nullptr);
    ~LogViewerViewController() override;

    RunningScriptPtr runningScript() const { return running; }

    ScriptExecutorManager* scriptExecutor() const { return executor; }
    void setScriptExecutor(ScriptExecutorManager* value) { executor = value; }

    void updateRunningFromLabel();
    // Shows a new log text, keeping the selection and the caret where they were. When the text
    // extends the one shown, only the new part is added.
    void updateLog(const QString& text);

    // Whole seconds as "%2dh%0.2dm%0.2ds", for example " 1h02m05s".
    static QString formatElapsedTime(double seconds);

    QLabel* runningFromLabel() const { return runningFromLabelValue; }
    QPushButton* stopButton() const { return stopButtonValue; }
    HVCodeEditorTextView* codeEditorView() const { return codeEditorViewValue; }
    bool isTimerActive() const { return updateTimer.isActive(); }

private:
    QPointer<QLabel> runningFromLabelValue;
    QPointer<QPushButton> stopButtonValue;
    QPointer<HVCodeEditorTextView> codeEditorViewValue;
    ScriptExecutorManager* executor = nullptr;
    RunningScriptPtr running;
    Subscription logSubscription;
    QTimer updateTimer;
    // The number of UTF-16 units of the log that the editor shows.
    qsizetype shownLength = 0;
};
