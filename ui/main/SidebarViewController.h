#pragma once

#include "HVOutlineView.h"
#include "OutlineViewDelegate.h"
#include "OutlineViewDropDataSource.h"
#include "RunningScript.h"
#include "Script.h"
#include "ScriptExecutorInjectionProtocol.h"
#include "ScriptsManagerInjectionProtocol.h"
#include "Subscription.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLineEdit;
class SidebarHeaderNode;
class SidebarModel;
class SidebarNode;

// The main window's left pane: one outline with the sections "Running Scripts" and "Scripts",
// kept in step with the executor's and the store's lists. It reports the selection with the
// notification "SelectionChanged" on the default centre (object: the selected record or
// running script; userInfo "selection": the same as a ScriptPtr or RunningScriptPtr; or nothing),
// offers a context menu per row, drags records out as files, reorders them, and imports
// dropped ".sh" and ".command" files as linked records.
class SidebarViewController : public QWidget,
                              public OutlineViewDelegate,
                              public OutlineViewDropDataSource,
                              public ScriptsManagerInjectionProtocol,
                              public ScriptExecutorInjectionProtocol {
    Q_OBJECT
public:
    static const char* const selectionChangedNotification; // "SelectionChanged"
    static const char* const selectionKey;                 // "selection", in userInfo

    explicit SidebarViewController(QWidget* parent = nullptr);
    ~SidebarViewController() override;

    HVOutlineView* sourceListView() const { return outline; }
    SidebarModel* model() const { return itemModel; }
    SidebarNode* rootNode() const { return root.get(); }
    SidebarHeaderNode* runningScriptsNode() const { return runningSection; }
    SidebarHeaderNode* scriptsNode() const { return scriptsSection; }

    ScriptsManager* scriptsManager() const override { return manager; }
    void setScriptsManager(ScriptsManager* value) override;
    ScriptExecutorManager* scriptExecutor() const override { return executor; }
    void setScriptExecutor(ScriptExecutorManager* value) override;

    // Selects the row of this record or running script (expanding its section), replacing the
    // selection; nothing when it has no row.
    void select(const QObject* object);
    // The represented object of the selected row, if any.
    std::shared_ptr<QObject> selectedObject() const;

    QSize sizeHint() const override { return {220, 400}; }

    std::unique_ptr<QMenu> menu(const QModelIndex& item) override;
    // Adds items to a row's context menu (other sections, such as the history).
    void setMenuExtender(std::function<void(SidebarNode* node, QMenu& menu)> extender) {
        menuExtender = std::move(extender);
    }
    // Replaces a section's rows, keeping the selection on the same object where it stays.
    void replaceRows(SidebarNode* section, std::vector<std::unique_ptr<SidebarNode>> nodes);

    std::unique_ptr<QMimeData> pasteboardWriter(const QModelIndex& item) override;
    Qt::DropAction validateDrop(const QMimeData* data, bool fromOutline,
                                const QModelIndex& proposedItem, int childIndex) override;
    bool acceptDrop(const QMimeData* data, bool fromOutline, const QModelIndex& item,
                    int childIndex) override;

    void rebuildScripts(const QList<ScriptPtr>& scripts);

    // The filter above the outline: narrows the Scripts section to the scripts that match its
    // text (ScriptMatcher), in library order; a section without a match is closed meanwhile,
    // and clearing the filter leaves the sections open or closed as before. Ctrl+F or typing
    // in the outline goes there; Escape clears it.
    QLineEdit* filterField() const { return filter; }
    // The filter's text, trimmed; empty when nothing is filtered.
    QString filterQuery() const;
    // Whether a run of this script passes the filter: its script is among the matches, or (a
    // script no longer in the library) its name holds the text.
    bool filterAdmitsRun(const QString& scriptId, const QString& scriptName) const;
    void rebuildRunningScripts(const QList<RunningScriptPtr>& runningScripts);

signals:
    // The filter's text changed (trimmed; empty when cleared).
    void filterQueryChanged(const QString& query);

private:
    std::unique_ptr<QMenu> rowMenu(const QModelIndex& item);
    void rebuildRunningRows();
    void refreshSection(SidebarNode* section, std::vector<std::unique_ptr<SidebarNode>> nodes);
    void selectionDidChange();
    void postSelection(const std::shared_ptr<QObject>& object);
    bool reorder(const QMimeData* data, int target);
    bool importFiles(const QMimeData* data, int target);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void filterChanged();
    void showSectionsWithMatches();
    void activateLink(const QModelIndex& index);

    QPointer<HVOutlineView> outline;
    QLineEdit* filter = nullptr;
    SidebarModel* itemModel = nullptr;
    Subscription scriptsManagerSubsriction;
    ScriptsManager* manager = nullptr;
    Subscription scriptExecutorSubsriction;
    Subscription failedStartsSubscription;
    ScriptExecutorManager* executor = nullptr;
    std::unique_ptr<SidebarNode> root;
    SidebarHeaderNode* runningSection = nullptr;
    SidebarHeaderNode* scriptsSection = nullptr;
    std::function<void(SidebarNode*, QMenu&)> menuExtender;
    // While the filter has text: whether Running Scripts and Scripts were open before.
    std::optional<std::pair<bool, bool>> expandedBeforeFilter;
    // The row selected when filtering began: selected again when the filter is cleared.
    std::weak_ptr<QObject> selectedBeforeFilter;
    // Set while a section is rebuilt: the selection changes then are not the user's.
    bool refreshing = false;
    // The runs listed, and the observations of their queued starts.
    QList<RunningScriptPtr> lastRunningScripts;
    std::vector<QMetaObject::Connection> queueConnections;
};
