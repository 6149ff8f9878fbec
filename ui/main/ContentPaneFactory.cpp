/*
 * Builds the concrete panes and hands them out as plain QWidget pointers, so callers never need
 * their types. The functions that later question or change a pane recover its type with
 * qobject_cast; given null or another kind of widget, they do nothing or answer false or null. The
 * class keeps no state, and each make function returns a new widget without passing it a parent,
 * so the caller has to see to its lifetime.
 */
#include "ContentPaneFactory.h"

#include "EditScriptViewController.h"
#include "HVCodeEditorTextView.h"
#include "HistoryLogViewController.h"
#include "LogViewerViewController.h"
#include "NoSelectionViewController.h"
#include "SaveOptionsViewController.h"

#include <QWidget>
#include <deque>

QWidget* ContentPaneFactory::makeEditor(const ScriptPtr& script, ScriptsManager* store,
                                        ScriptExecutorManager* executor) {
    auto* pane = new EditScriptViewController(script);
    // The constructor takes only the record; the store and the executor are set before anyone else
    // sees the pane.
    pane->setScriptsManager(store);
    pane->setScriptExecutor(executor);
    return pane;
}

QWidget* ContentPaneFactory::makeLogViewer(const RunningScriptPtr& running,
                                           ScriptExecutorManager* executor) {
    auto* pane = new LogViewerViewController(running);
    pane->setScriptExecutor(executor);
    return pane;
}

QWidget* ContentPaneFactory::makeHistoryLog(const HistoryRunPtr& run, RunHistory* history,
                                            ScriptsManager* store,
                                            ScriptExecutorManager* executor) {
    return new HistoryLogViewController(run, history, store, executor);
}

void ContentPaneFactory::attachHistory(QWidget* pane, RunHistory* history) {
    // Callers can pass whichever pane is showing: one that is not an editor is left as it is.
    if (auto* editor = qobject_cast<EditScriptViewController*>(pane)) {
        editor->setRunHistory(history);
    }
}

bool ContentPaneFactory::isEditor(const QWidget* pane) {
    return qobject_cast<const EditScriptViewController*>(pane) != nullptr;
}

bool ContentPaneFactory::isLogViewer(const QWidget* pane) {
    return qobject_cast<const LogViewerViewController*>(pane) != nullptr;
}

ScriptPtr ContentPaneFactory::editedScript(const QWidget* pane) {
    const auto* editor = qobject_cast<const EditScriptViewController*>(pane);
    return editor ? editor->script() : nullptr;
}

RunningScriptPtr ContentPaneFactory::shownRunningScript(const QWidget* pane) {
    const auto* viewer = qobject_cast<const LogViewerViewController*>(pane);
    return viewer ? viewer->runningScript() : nullptr;
}

QWidget* ContentPaneFactory::codeEditor(QWidget* editorPane) {
    auto* editor = qobject_cast<EditScriptViewController*>(editorPane);
    return editor ? editor->codeEditor() : nullptr;
}

QWidget* ContentPaneFactory::makeSaveOptions() {
    return new SaveOptionsViewController();
}

bool ContentPaneFactory::hasExecutionRights(const QWidget* saveOptions) {
    const auto* options = qobject_cast<const SaveOptionsViewController*>(saveOptions);
    // Without the accessory the answer is no, so a file is not made executable by default.
    return options && options->hasExecutionRights();
}

void ContentPaneFactory::attachToPanel(QWidget* saveOptions, QFileDialog* panel) {
    if (auto* options = qobject_cast<SaveOptionsViewController*>(saveOptions)) {
        options->setPanel(panel);
    }
}

QWidget* ContentPaneFactory::makeNoSelection() {
    return new NoSelectionViewController();
}

QWidget* ContentPaneFactory::findEditor(QWidget* root) {
    if (!root) {
        return nullptr;
    }
    // The queue holds widgets level by level, so the editor nearest the root wins: if the root's
    // first child contains an editor and its second child is one, the second child is returned.
    std::deque<QWidget*> queue{root};
    while (!queue.empty()) {
        QWidget* current = queue.front();
        queue.pop_front();
        if (isEditor(current)) {
            return current;
        }
        // Only direct children are added, since each child adds its own when its turn comes; a
        // recursive search would queue deeper widgets repeatedly and out of level order.
        for (QWidget* child : current->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            queue.push_back(child);
        }
    }
    return nullptr;
}
