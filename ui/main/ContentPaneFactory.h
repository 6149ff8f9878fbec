#pragma once

#include "HistoryRun.h"
#include "RunningScript.h"
#include "Script.h"

class QFileDialog;
class QWidget;
class RunHistory;
class ScriptExecutorManager;
class ScriptsManager;

// Makes the panes that the main window shows beside the sidebar, and the save dialog's
// accessory, so that the window controller does not depend on how they are built.
class ContentPaneFactory {
public:
    ContentPaneFactory() = delete;

    // The editor pane of a record, given the store and the executor.
    static QWidget* makeEditor(const ScriptPtr& script, ScriptsManager* store,
                               ScriptExecutorManager* executor);
    // The log viewer of a running script, given the executor.
    static QWidget* makeLogViewer(const RunningScriptPtr& running, ScriptExecutorManager* executor);
    // The pane of a recorded run.
    static QWidget* makeHistoryLog(const HistoryRunPtr& run, RunHistory* history,
                                   ScriptsManager* store, ScriptExecutorManager* executor);
    // Gives a pane that shows history (an editor's "Last run" line) the history.
    static void attachHistory(QWidget* pane, RunHistory* history);
    // The placeholder for no selection.
    static QWidget* makeNoSelection();

    static bool isEditor(const QWidget* pane);
    static bool isLogViewer(const QWidget* pane);
    // The record an editor pane edits, the running script a log viewer shows; null otherwise.
    static ScriptPtr editedScript(const QWidget* pane);
    static RunningScriptPtr shownRunningScript(const QWidget* pane);
    // The first editor pane among the widget and its descendants, breadth-first.
    static QWidget* findEditor(QWidget* root);
    // An editor pane's code editor (the widget that takes the focus), or null.
    static QWidget* codeEditor(QWidget* editorPane);

    // The save dialog's accessory: whether the written file is made executable (starts off).
    static QWidget* makeSaveOptions();
    static bool hasExecutionRights(const QWidget* saveOptions);
    // Tells the accessory which dialog shows it.
    static void attachToPanel(QWidget* saveOptions, QFileDialog* panel);
};
