/*
 * Keeps the sidebar's History section in step with the recorded runs. A recorded run, or cleared
 * history, starts reload(), whose answer reaches rebuild() and then showRows(), which makes the
 * rows anew; a filter change calls showRows() directly on the summaries already loaded. The map of
 * run objects ties these passes together: a run that stays listed keeps its object, by which the
 * sidebar selects it. The section also adds the clearing commands to the sidebar's context menus.
 */
#include "HistorySection.h"

#include "HVOutlineView.h"
#include "NotificationCenter.h"
#include "RunHistory.h"
#include "RunStateIcon.h"
#include "SidebarHeaderNode.h"
#include "SidebarLinkNode.h"
#include "SidebarModel.h"
#include "SidebarViewController.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A row of the section: the run's texts and icon come from its summary.
class HistoryRunNode : public SidebarNode {
public:
    // The run goes to the base class as the represented object, from which runs() and extendMenu()
    // get it back.
    explicit HistoryRunNode(const HistoryRunPtr& run)
        : SidebarNode(run->summary().scriptName, run), summary(run->summary()) {}

    QVariant data(int role) const override {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return summary.scriptName;
        case Qt::ToolTipRole:
            return HistoryRun::toolTip(summary);
        case Qt::DecorationRole:
            return HistoryRun::iconOf(summary);
        case Qt::AccessibleDescriptionRole:
            return summary.outcomeText();
        case SidebarModel::RunDetailRole:
            // Worked out against the current time at every call, so the text is not fixed when the
            // row is made.
            return HistoryRun::detailText(summary, QDateTime::currentDateTime());
        default:
            return {};
        }
    }

private:
    const RunSummary summary;
};

} // namespace

HistorySection::HistorySection(SidebarViewController* sidebarPane, RunHistory* history,
                               QObject* parent)
    : QObject(parent), sidebar(sidebarPane), historyValue(history) {
    SidebarModel* model = sidebar->model();
    // Directly under the running scripts: if their section is at index 1, this one goes in at 2.
    const int below = sidebar->runningScriptsNode()->indexInParent() + 1;
    header = static_cast<SidebarHeaderNode*>(
        model->insertSection(below, std::make_unique<SidebarHeaderNode>(tr("History"))));
    confirmClearAll = [](QWidget* window) {
        QMessageBox box(QMessageBox::Warning, tr("Clear All History"),
                        tr("Remove the recorded runs of every script?"), QMessageBox::Cancel,
                        window);
        box.setInformativeText(tr("Their output cannot be brought back."));
        QPushButton* clear = box.addButton(tr("Clear All History"), QMessageBox::DestructiveRole);
        // Cancel is the default button, so pressing Enter at once removes nothing.
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        return box.clickedButton() == clear;
    };
    sidebar->setMenuExtender([this](SidebarNode* node, QMenu& menu) { extendMenu(node, menu); });
    connect(historyValue, &RunHistory::runRecorded, this, [this] { reload(); });
    connect(historyValue, &RunHistory::cleared, this, [this](const QString& script) {
        // An empty id means that everything was cleared. The extra run has to go before the
        // reload, or showRows() would list it again.
        if (shownExtra && (script.isEmpty() || script == shownExtra->summary().scriptId)) {
            shownExtra.reset();
        }
        reload();
    });
    connect(sidebar, &SidebarViewController::filterQueryChanged, this,
            &HistorySection::filterChanged);
    observers.add(observers.center().addObserver(
        QLatin1String(HistoryRun::showRunNotification), [this](const Notification& n) {
            const QVariant carried = n.userInfo.value(QLatin1String(HistoryRun::runKey));
            if (const HistoryRunPtr run = carried.value<HistoryRunPtr>()) {
                showRun(run);
            }
        }));
    // Comes last, when the header and the connections that reload() and rebuild() work with are in
    // place.
    reload();
}

HistorySection::~HistorySection() {
    if (sidebar) {
        // The extender captures this object, so it must not stay in a sidebar that outlives the
        // section.
        sidebar->setMenuExtender({});
    }
}

void HistorySection::reload() {
    historyValue->listRecent(
        loadedRuns, {}, this,
        [this](const QList<RunSummary>& summaries, const QString&) { rebuild(summaries); });
}

void HistorySection::rebuild(const QList<RunSummary>& summaries) {
    recent = summaries;
    showRows();
    // Shown open at first; closed by the user, it stays closed.
    if (!expandedOnce && header->childCount() > 0 && !expandedBeforeFilter) {
        // While the section is empty or a filter is on, this is not reached, and the first opening
        // waits for a later rebuild.
        expandedOnce = true;
        sidebar->sourceListView()->expand(sidebar->model()->index(header));
    }
    loaded = true;
    emit reloaded();
}

void HistorySection::showRows() {
    std::map<QString, HistoryRunPtr> kept;
    std::vector<std::unique_ptr<SidebarNode>> nodes;
    const auto add = [&](const RunSummary& summary) {
        HistoryRunPtr run;
        if (const auto found = objects.find(summary.id); found != objects.end()) {
            // Reusing the object keeps pointers to a listed run valid across reloads.
            run = found->second;
        } else {
            run = std::make_shared<HistoryRun>(summary);
        }
        kept[summary.id] = run;
        nodes.push_back(std::make_unique<HistoryRunNode>(run));
    };
    for (const RunSummary& summary : recent) {
        // Counts the rows added, not the summaries read, so runs the filter rejects do not use up
        // places.
        if (nodes.size() >= static_cast<std::size_t>(shownRuns)) {
            break;
        }
        if (sidebar->filterAdmitsRun(summary.scriptId, summary.scriptName)) {
            add(summary);
        }
    }
    // The extra run comes on top of the limit, but not when the loop has already listed it.
    if (shownExtra && !kept.count(shownExtra->id())) {
        add(shownExtra->summary());
    }
    // Tests the loaded summaries, not the rows, so the link stays even when the filter admits no
    // run.
    if (!recent.isEmpty()) {
        nodes.push_back(std::make_unique<SidebarLinkNode>(
            tr("Show All\u2026"), tr("Every recorded run, by script, outcome and date"),
            [this] { emit showAllRequested(); }));
    }
    // Runs no longer listed drop out of the map here, which keeps it equal to the rows shown.
    objects = std::move(kept);
    sidebar->replaceRows(header, std::move(nodes));
}

// While the sidebar filters, the section lists the runs of the scripts it admits and is open
// exactly when it has one; cleared, it is open or closed as the user left it.
void HistorySection::filterChanged(const QString& query) {
    QTreeView* view = sidebar->sourceListView();
    const QModelIndex at = sidebar->model()->index(header);
    if (!query.isEmpty() && !expandedBeforeFilter) {
        // Saved only at the first letter of a filter: when "b" becomes "ba", the section may
        // already have been opened or closed by the code below.
        expandedBeforeFilter = view->isExpanded(at);
    }
    showRows();
    if (query.isEmpty()) {
        if (expandedBeforeFilter) {
            view->setExpanded(at, *expandedBeforeFilter);
            expandedBeforeFilter.reset();
        }
        return;
    }
    // The map counts runs only; the header's child count would include the "Show All…" link.
    view->setExpanded(at, !objects.empty());
}

QList<HistoryRunPtr> HistorySection::runs() const {
    QList<HistoryRunPtr> list;
    for (int i = 0; i < header->childCount(); ++i) {
        // Rows that do not stand for a run, such as the link, fail the cast and are left out.
        if (auto run =
                std::dynamic_pointer_cast<HistoryRun>(header->child(i)->representedObject())) {
            list.append(run);
        }
    }
    return list;
}

void HistorySection::showRun(const HistoryRunPtr& run) {
    // Looked up by id, so a different object for the same run still selects the listed row.
    const auto found = objects.find(run->id());
    if (found != objects.end()) {
        sidebar->select(found->second.get());
        return;
    }
    // Older than the runs listed (or filtered out): shown at the end until its script's history
    // is cleared.
    shownExtra = run;
    // Entered before showRows(), which then builds the row around this very object; otherwise it
    // would make another and the selection below would look for a pointer no row has.
    objects[run->id()] = run;
    showRows();
    sidebar->select(run.get());
}

void HistorySection::clearScript(const QString& scriptId) {
    // An empty id would clear every script's history, which must go through the question in
    // clearAll().
    if (!scriptId.isEmpty()) {
        historyValue->clear(scriptId);
    }
}

void HistorySection::clearAll() {
    if (confirmClearAll && confirmClearAll(sidebar->window())) {
        historyValue->clear({});
    }
}

void HistorySection::extendMenu(SidebarNode* node, QMenu& menu) {
    QString scriptId;
    QString name;
    if (const ScriptPtr script = node->script()) {
        scriptId = script->id();
        name = script->name();
    } else if (auto run = std::dynamic_pointer_cast<HistoryRun>(node->representedObject())) {
        scriptId = run->summary().scriptId;
        name = run->summary().scriptName;
    } else if (node != header) {
        return;
    }
    if (!menu.actions().isEmpty()) {
        menu.addSeparator();
    }
    if (!scriptId.isEmpty()) {
        QAction* clear = menu.addAction(tr("Clear History of %1").arg(name));
        clear->setObjectName(QStringLiteral("clearScriptHistory"));
        // The id is captured by value and not through the node, because a reload replaces the
        // rows.
        connect(clear, &QAction::triggered, this, [this, scriptId] { clearScript(scriptId); });
    }
    if (node != header && node->script()) {
        return; // a script's menu is about that script
    }
    QAction* all = menu.addAction(tr("Clear All History…"));
    all->setObjectName(QStringLiteral("clearAllHistory"));
    connect(all, &QAction::triggered, this, [this] { clearAll(); });
}
