#include "ContentPaneFactory.h"

#include "NoSelectionViewController.h"

#include <QWidget>
#include <deque>

#ifdef TARNWICK_WITH_PANES

#include "EditScriptViewController.h"
#include "HVCodeEditorTextView.h"
#include "LogViewerViewController.h"
#include "SaveOptionsViewController.h"

QWidget* ContentPaneFactory::makeEditor(const ScriptPtr& script, ScriptsManager* store,
                                        ScriptExecutorManager* executor) {
    auto* pane = new EditScriptViewController(script);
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
    return options && options->hasExecutionRights();
}

void ContentPaneFactory::attachToPanel(QWidget* saveOptions, QFileDialog* panel) {
    if (auto* options = qobject_cast<SaveOptionsViewController*>(saveOptions)) {
        options->setPanel(panel);
    }
}

#else

// Stand-ins while the panes library is not part of the build: they show the selection's text.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

class StandInPane : public QWidget {
public:
    StandInPane(const QString& kind, std::shared_ptr<QObject> object, const QString& text)
        : represented(std::move(object)) {
        setObjectName(kind);
        auto* layout = new QVBoxLayout(this);
        editor = new QPlainTextEdit(text, this);
        editor->setReadOnly(true);
        layout->addWidget(editor);
    }
    std::shared_ptr<QObject> represented;
    QPlainTextEdit* editor = nullptr;
};

} // namespace

QWidget* ContentPaneFactory::makeEditor(const ScriptPtr& script, ScriptsManager*,
                                        ScriptExecutorManager*) {
    return new StandInPane(QStringLiteral("EditScriptPane"), script, script->content());
}

QWidget* ContentPaneFactory::makeLogViewer(const RunningScriptPtr& running,
                                           ScriptExecutorManager*) {
    return new StandInPane(QStringLiteral("LogViewerPane"), running, running->logs.value());
}

bool ContentPaneFactory::isEditor(const QWidget* pane) {
    return pane && pane->objectName() == QLatin1String("EditScriptPane");
}

bool ContentPaneFactory::isLogViewer(const QWidget* pane) {
    return pane && pane->objectName() == QLatin1String("LogViewerPane");
}

ScriptPtr ContentPaneFactory::editedScript(const QWidget* pane) {
    return isEditor(pane) ? std::dynamic_pointer_cast<Script>(
                                static_cast<const StandInPane*>(pane)->represented)
                          : nullptr;
}

RunningScriptPtr ContentPaneFactory::shownRunningScript(const QWidget* pane) {
    return isLogViewer(pane) ? std::dynamic_pointer_cast<RunningScript>(
                                   static_cast<const StandInPane*>(pane)->represented)
                             : nullptr;
}

QWidget* ContentPaneFactory::codeEditor(QWidget* editorPane) {
    return isEditor(editorPane) ? static_cast<StandInPane*>(editorPane)->editor : nullptr;
}

QWidget* ContentPaneFactory::makeSaveOptions() {
    auto* box = new QCheckBox(QObject::tr("Make the file executable"));
    box->setObjectName(QStringLiteral("executionRightButton"));
    return box;
}

bool ContentPaneFactory::hasExecutionRights(const QWidget* saveOptions) {
    const auto* box = qobject_cast<const QCheckBox*>(saveOptions);
    return box && box->isChecked();
}

void ContentPaneFactory::attachToPanel(QWidget*, QFileDialog*) {}

#endif

QWidget* ContentPaneFactory::makeNoSelection() {
    return new NoSelectionViewController();
}

QWidget* ContentPaneFactory::findEditor(QWidget* root) {
    if (!root) {
        return nullptr;
    }
    std::deque<QWidget*> queue{root};
    while (!queue.empty()) {
        QWidget* current = queue.front();
        queue.pop_front();
        if (isEditor(current)) {
            return current;
        }
        for (QWidget* child : current->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            queue.push_back(child);
        }
    }
    return nullptr;
}
