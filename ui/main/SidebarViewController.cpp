/*
 * Runs the sidebar: it fills the sections of the tree from the script library and the executor,
 * filters the scripts, reports the selection and handles menus and drops. Changes in the library
 * or the executor arrive through subscriptions, are turned into fresh nodes and go through
 * refreshSection, which swaps the rows and keeps the selected object selected. The state from
 * before filtering is noted once and put back when the filter is cleared. Selection changes leave
 * as notifications, and menu commands go to whichever target is found when they are chosen.
 */
#include "SidebarViewController.h"

#include "AppLogger.h"
#include "Bookmark.h"
#include "HVOutlineView.h"
#include "HistoryRun.h"
#include "NilTargetActions.h"
#include "NotificationCenter.h"
#include "ScriptExecutorManager.h"
#include "ScriptMatcher.h"
#include "ScriptsManager.h"
#include "SidebarHeaderNode.h"
#include "SidebarItemDelegate.h"
#include "SidebarLinkNode.h"
#include "SidebarModel.h"
#include "SidebarQueueNode.h"
#include "TextReader.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

const char* const SidebarViewController::selectionChangedNotification = "SelectionChanged";
const char* const SidebarViewController::selectionKey = "selection";

namespace {

// The record ids a drag carries under the script type, one per dragged record.
QStringList draggedScriptIds(const QMimeData* data) {
    // Ids are separated by line breaks and empty parts are dropped: "a\nb\n" gives two ids. Data
    // of another type gives an empty list.
    if (!data || !data->hasFormat(Script::pasteboardType())) {
        return {};
    }
    return QString::fromUtf8(data->data(Script::pasteboardType()))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString describe(const SidebarNode* node) {
    if (!node) {
        return QStringLiteral("nil");
    }
    return QStringLiteral("SidebarNode(%1)").arg(node->name);
}

} // namespace

// The tree is made before the model that points into it, and both sections exist before the
// outline shows the model. The casts hold because appendSection returns the very node it was
// given, here a header. The filter field and the outline both send their key presses through
// eventFilter.
SidebarViewController::SidebarViewController(QWidget* parent)
    : QWidget(parent), root(std::make_unique<SidebarNode>(QStringLiteral("root"))) {
    setObjectName(QStringLiteral("SidebarViewController"));
    itemModel = new SidebarModel(root.get(), this);
    runningSection = static_cast<SidebarHeaderNode*>(
        itemModel->appendSection(std::make_unique<SidebarHeaderNode>(tr("Running Scripts"))));
    scriptsSection = static_cast<SidebarHeaderNode*>(
        itemModel->appendSection(std::make_unique<SidebarHeaderNode>(tr("Scripts"))));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    filter = new QLineEdit(this);
    filter->setObjectName(QStringLiteral("sidebarFilterField"));
    filter->setPlaceholderText(tr("Filter scripts"));
    filter->setClearButtonEnabled(true);
    filter->setAccessibleName(tr("Filter scripts"));
    filter->installEventFilter(this);
    auto* filterRow = new QHBoxLayout();
    filterRow->setContentsMargins(6, 6, 6, 4);
    filterRow->addWidget(filter);
    layout->addLayout(filterRow);
    connect(filter, &QLineEdit::textChanged, this, [this] { filterChanged(); });
    // Works from anywhere in the window. The old query is selected, so that typing replaces it.
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        filter->setFocus(Qt::ShortcutFocusReason);
        filter->selectAll();
    });
    outline = new HVOutlineView(this);
    outline->setObjectName(QStringLiteral("sourceListView"));
    outline->setFrameShape(QFrame::NoFrame);
    outline->setModel(itemModel);
    outline->setItemDelegate(new SidebarItemDelegate(outline));
    outline->setIndentation(10);
    outline->setOutlineDelegate(this);
    outline->setDropDataSource(this);
    outline->setAccessibleName(tr("Scripts"));
    outline->installEventFilter(this);
    layout->addWidget(outline);
    // The running section stays closed here; rebuildRunningScripts opens it with the first run.
    outline->expand(itemModel->index(scriptsSection));
    // Connected after setModel, because setting a model gives the view a new selection model.
    connect(outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionDidChange(); });
    connect(outline, &QAbstractItemView::clicked, this, &SidebarViewController::activateLink);
    connect(outline, &QAbstractItemView::activated, this, &SidebarViewController::activateLink);
}

void SidebarViewController::activateLink(const QModelIndex& index) {
    // An invalid index yields the root, which is no link, so it is ignored like the other kinds of
    // row.
    if (const auto* link = dynamic_cast<const SidebarLinkNode*>(itemModel->node(index))) {
        link->activate();
    }
}

SidebarViewController::~SidebarViewController() {
    // The outline's model and delegate must not call back into a half-destroyed controller.
    scriptsManagerSubsriction.cancel();
    scriptExecutorSubsriction.cancel();
    failedStartsSubscription.cancel();
    if (outline) {
        outline->setOutlineDelegate(nullptr);
        outline->setDropDataSource(nullptr);
        // The outline is a child widget and is deleted only after this destructor's body has run,
        // so its selection signals must be cut here.
        disconnect(outline->selectionModel(), nullptr, this, nullptr);
    }
}

// The previous subscription is cancelled before a new one is made, so the old library can no
// longer fill the list. A null manager empties it.
void SidebarViewController::setScriptsManager(ScriptsManager* value) {
    manager = value;
    scriptsManagerSubsriction.cancel();
    if (manager) {
        scriptsManagerSubsriction = manager->scripts.subscribe(
            [this](const ScriptList& scripts) { rebuildScripts(scripts); });
    } else {
        rebuildScripts({});
    }
}

void SidebarViewController::setScriptExecutor(ScriptExecutorManager* value) {
    executor = value;
    scriptExecutorSubsriction.cancel();
    if (executor) {
        // Both subscriptions ignore the list they are handed: the section mixes runs and failed
        // starts, so a change in either needs both lists read again.
        scriptExecutorSubsriction = executor->runningScripts.subscribe(
            [this](const RunningScriptList&) { rebuildRunningRows(); });
        failedStartsSubscription = executor->failedStarts.subscribe(
            [this](const RunningScriptList&) { rebuildRunningRows(); });
    } else {
        failedStartsSubscription.cancel();
        // Called directly, since rebuildRunningRows returns early without an executor and would
        // leave the old rows standing.
        rebuildRunningScripts({});
    }
}

// Takes the whole library and applies the filter itself, so that a library change during filtering
// keeps the query in force. A query of blanks alone counts as none.
void SidebarViewController::rebuildScripts(const QList<ScriptPtr>& scripts) {
    QList<ScriptPtr> shown = scripts;
    const QString query = filter ? filter->text().trimmed() : QString();
    if (!query.isEmpty()) {
        QSet<const Script*> matching;
        for (const auto& match : ScriptMatcher(scripts).match(query)) {
            matching.insert(match.script.get());
        }
        shown.clear();
        // Goes through the library again instead of using the matcher's order, so the rows stay in
        // library order: matches C and A out of A, B, C are shown as A, C.
        for (const ScriptPtr& record : scripts) {
            if (matching.contains(record.get())) {
                shown.append(record);
            }
        }
    }
    std::vector<std::unique_ptr<SidebarNode>> nodes;
    nodes.reserve(static_cast<std::size_t>(shown.size()));
    for (const ScriptPtr& record : shown) {
        nodes.push_back(std::make_unique<SidebarNode>(record->name(), record));
    }
    refreshSection(scriptsSection, std::move(nodes));
    // Set by filterChanged before it calls this method, so the sections follow the matches from
    // the first character on.
    if (expandedBeforeFilter && !query.isEmpty()) {
        showSectionsWithMatches();
    }
}

QString SidebarViewController::filterQuery() const {
    return filter ? filter->text().trimmed() : QString();
}

// Decides whether a run fits the current filter. A run whose script is listed is admitted, and one
// whose script is in the library but filtered out is not. If the script is no longer in the
// library, the run's own name decides, without regard to case: "back" admits "Backup". The listed
// rows are taken as the result of the query, so the scripts section must have been rebuilt for it
// first.
bool SidebarViewController::filterAdmitsRun(const QString& scriptId,
                                            const QString& scriptName) const {
    const QString query = filterQuery();
    if (query.isEmpty()) {
        return true;
    }
    for (int i = 0; i < scriptsSection->childCount(); ++i) {
        if (const ScriptPtr record = scriptsSection->child(i)->script();
            record && record->id() == scriptId) {
            return true;
        }
    }
    const bool inLibrary =
        manager && std::any_of(manager->scripts.value().cbegin(), manager->scripts.value().cend(),
                               [&](const ScriptPtr& record) { return record->id() == scriptId; });
    return !inLibrary && scriptName.contains(query, Qt::CaseInsensitive);
}

void SidebarViewController::filterChanged() {
    const bool filtering = !filterQuery().isEmpty();
    // Noted at the first character only; later keystrokes find it set and must not overwrite the
    // user's state with the one filtering produced. It has to happen before the rebuild, which
    // opens and closes sections and may drop the selection.
    if (filtering && !expandedBeforeFilter) {
        expandedBeforeFilter = std::pair{outline->isExpanded(itemModel->index(runningSection)),
                                         outline->isExpanded(itemModel->index(scriptsSection))};
        selectedBeforeFilter = selectedObject();
    }
    rebuildScripts(manager ? manager->scripts.value() : QList<ScriptPtr>{});
    // Sent after the rebuild, so that a receiver that calls filterAdmitsRun sees the rows of the
    // new query.
    emit filterQueryChanged(filterQuery());
    if (!filtering && expandedBeforeFilter) {
        // Cleared: the sections are as the user had left them, and so is the selection.
        outline->setExpanded(itemModel->index(runningSection), expandedBeforeFilter->first);
        outline->setExpanded(itemModel->index(scriptsSection), expandedBeforeFilter->second);
        expandedBeforeFilter.reset();
        // The selection was held weakly, so an object deleted during filtering is not kept alive;
        // lock() then gives null and nothing is restored.
        const std::shared_ptr<QObject> before = selectedBeforeFilter.lock();
        selectedBeforeFilter.reset();
        // A selection made while filtering wins over the old one.
        if (before && !selectedObject()) {
            select(before.get());
        }
    }
}

// While filtering, a section is open exactly when it holds a match, even when the user had
// closed it: the runs match by their script.
void SidebarViewController::showSectionsWithMatches() {
    // Reads the rows of the scripts section, so it must run after they have been rebuilt. Runs are
    // compared by name, and one match is enough to open their section. Runs that do not match stay
    // in the tree; only the section's opening and closing changes.
    QSet<QString> names;
    for (int i = 0; i < scriptsSection->childCount(); ++i) {
        if (const ScriptPtr record = scriptsSection->child(i)->script()) {
            names.insert(record->name());
        }
    }
    bool runMatches = false;
    for (int i = 0; i < runningSection->childCount() && !runMatches; ++i) {
        if (const RunningScriptPtr running = runningSection->child(i)->runningScript()) {
            runMatches = names.contains(running->name());
        }
    }
    outline->setExpanded(itemModel->index(runningSection), runMatches);
    outline->setExpanded(itemModel->index(scriptsSection), !names.isEmpty());
}

bool SidebarViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == filter) {
        // Escape with an empty field is not consumed, so it keeps whatever meaning it has
        // elsewhere.
        if (key->key() == Qt::Key_Escape && !filter->text().isEmpty()) {
            filter->clear();
            outline->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // Down leaves the field for the list, with the query kept.
        if (key->key() == Qt::Key_Down) {
            outline->setFocus(Qt::TabFocusReason);
            return true;
        }
        return false;
    }
    // Typing in the outline filters it, as a list with a search field does.
    const QString text = key->text();
    const bool command =
        key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Keys with Ctrl, Alt or Meta stay with the outline as possible commands, and so do space and
    // keys that give no printable text, such as the arrows.
    if (watched == outline && !command && !text.isEmpty() && text.at(0).isPrint() &&
        !text.at(0).isSpace()) {
        filter->setFocus(Qt::OtherFocusReason);
        // The key is added to the query, not put in its place: "c" with "ba" in the field gives
        // "bac". The event is consumed, so the outline does not act on it too.
        filter->setText(filter->text() + text);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The runs and the starts that failed, in one list by the time they began.
void SidebarViewController::rebuildRunningRows() {
    if (!executor) {
        return;
    }
    RunningScriptList rows = executor->runningScripts.value();
    rows += executor->failedStarts.value();
    // The sort is stable and the runs come first in the list, so a run and a failed start with the
    // same start time keep that order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RunningScriptPtr& a, const RunningScriptPtr& b) {
                         return a->startDate() < b->startDate();
                     });
    rebuildRunningScripts(rows);
}

void SidebarViewController::rebuildRunningScripts(const QList<RunningScriptPtr>& runningScripts) {
    std::vector<std::unique_ptr<SidebarNode>> nodes;
    nodes.reserve(static_cast<std::size_t>(runningScripts.size()));
    // The connections of the last build are dropped first. Otherwise each rebuild would add one
    // more for the same run, and a single change of its count would rebuild the section several
    // times.
    for (const QMetaObject::Connection& connection : queueConnections) {
        disconnect(connection);
    }
    queueConnections.clear();
    // Kept for the handlers below, which rebuild from the same runs when only a queue has changed.
    lastRunningScripts = runningScripts;
    for (const RunningScriptPtr& running : runningScripts) {
        nodes.push_back(std::make_unique<SidebarNode>(running->name(), running));
        // A run with two waiting starts takes two rows, its own and the queue row right after it,
        // so a row number in this section is not the position of a run.
        if (const int queued = running->queuedStarts(); queued > 0) {
            nodes.push_back(std::make_unique<SidebarQueueNode>(
                queued == 1 ? tr("\u21B3 1 start queued")
                            : tr("\u21B3 %1 starts queued").arg(queued),
                running));
        }
        // The row under it comes and goes with its count.
        queueConnections.push_back(
            connect(running.get(), &RunningScript::queuedStartsChanged, this, [this] {
                // Copied, because the rebuild assigns lastRunningScripts while it reads its
                // argument.
                const QList<RunningScriptPtr> list = lastRunningScripts;
                rebuildRunningScripts(list);
            }));
    }
    // Must be read before the refresh, which replaces the rows it counts.
    const bool wasEmpty = runningSection->childCount() == 0;
    refreshSection(runningSection, std::move(nodes));
    // While filtering, the matches decide what is open, so the opening is only noted for later. A
    // section that was open before stays noted as open.
    if (expandedBeforeFilter) {
        // The first run opens the section once the filter is cleared.
        expandedBeforeFilter->first =
            expandedBeforeFilter->first || (wasEmpty && runningSection->childCount() > 0);
        showSectionsWithMatches();
        return;
    }
    // The first run shows itself: a run started from the window would otherwise vanish into
    // the closed section. Closed by the user while runs are listed, the section stays closed.
    if (wasEmpty && runningSection->childCount() > 0) {
        outline->expand(itemModel->index(runningSection));
    }
}

// Goes through refreshSection, so rows set this way get the same care for the selection as scripts
// and runs.
void SidebarViewController::replaceRows(SidebarNode* section,
                                        std::vector<std::unique_ptr<SidebarNode>> nodes) {
    refreshSection(section, std::move(nodes));
}

// Replaces a section's rows without losing the selection. The views know rows, not objects, so
// removing the rows drops the selection even if the same object comes straight back; it is
// therefore looked up by identity in the new tree and selected again. If the selected script is
// still listed, nothing is reported; if it is gone, or nothing was selected, a null selection is
// posted.
void SidebarViewController::refreshSection(SidebarNode* section,
                                           std::vector<std::unique_ptr<SidebarNode>> nodes) {
    // Held, so that the noted object outlives its row.
    const std::shared_ptr<QObject> noted = selectedObject();
    // Silences selectionDidChange while the rows go and come, or observers would see changes that
    // are undone a moment later.
    refreshing = true;
    itemModel->replaceChildren(section, std::move(nodes));
    bool restored = false;
    if (noted) {
        if (SidebarNode* node = root->node(noted.get())) {
            const QModelIndex at = itemModel->index(node);
            outline->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
            restored = true;
        }
    }
    // Lowered before the report below, so that later selections are posted again.
    refreshing = false;
    // The same object stays selected: nothing to report. Otherwise the selection is gone.
    if (!restored) {
        postSelection(nullptr);
    }
}

// Returns a shared pointer, so the caller can hold the object while its row is replaced. Null
// stands for no selection as well as for a selected row without an object.
std::shared_ptr<QObject> SidebarViewController::selectedObject() const {
    if (!outline || !outline->selectionModel()) {
        return nullptr;
    }
    const QModelIndexList rows = outline->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return nullptr;
    }
    return itemModel->node(rows.first())->representedObject();
}

void SidebarViewController::selectionDidChange() {
    if (refreshing) {
        return;
    }
    // A selection that becomes empty is not posted from here; the null report comes from
    // refreshSection alone.
    if (const std::shared_ptr<QObject> object = selectedObject()) {
        postSelection(object);
    }
}

// Each type is stored as its own shared pointer type, so a receiver must ask the variant for
// exactly that type. For a null object no cast succeeds, and the notification goes out without the
// selection entry.
void SidebarViewController::postSelection(const std::shared_ptr<QObject>& object) {
    QVariantMap userInfo;
    if (auto record = std::dynamic_pointer_cast<Script>(object)) {
        userInfo.insert(QLatin1String(selectionKey), QVariant::fromValue(record));
    } else if (auto running = std::dynamic_pointer_cast<RunningScript>(object)) {
        userInfo.insert(QLatin1String(selectionKey), QVariant::fromValue(running));
    } else if (auto run = std::dynamic_pointer_cast<HistoryRun>(object)) {
        userInfo.insert(QLatin1String(selectionKey), QVariant::fromValue(run));
    }
    NotificationCenter::defaultCenter().post(QLatin1String(selectionChangedNotification),
                                             object.get(), userInfo);
}

// Does nothing for null or for an object without a row, such as a script the filter hides. Outside
// a refresh, the change is reported through selectionDidChange like one made by the user.
void SidebarViewController::select(const QObject* object) {
    SidebarNode* node = root->node(object);
    if (!node) {
        return;
    }
    const QModelIndex at = itemModel->index(node);
    if (!at.isValid()) {
        return;
    }
    // The section is opened first, since a row inside a closed one cannot be scrolled to.
    outline->expand(at.parent());
    outline->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    outline->scrollTo(at);
}

// Builds the row's own menu and then lets the extender add to it. Rows without a menu of their own
// get an empty one to extend, and null is returned if it stays empty, so that no blank menu opens.
std::unique_ptr<QMenu> SidebarViewController::menu(const QModelIndex& item) {
    std::unique_ptr<QMenu> m = rowMenu(item);
    if (menuExtender && item.isValid()) {
        if (!m) {
            m = std::make_unique<QMenu>();
        }
        menuExtender(itemModel->node(item), *m);
        if (m->actions().isEmpty()) {
            return nullptr;
        }
    }
    return m;
}

std::unique_ptr<QMenu> SidebarViewController::rowMenu(const QModelIndex& item) {
    SidebarNode* node = itemModel->node(item);
    if (!node || !item.isValid()) {
        return nullptr;
    }
    // Each action carries its object as data and is itself passed to the target as the sender. The
    // target is looked up when the action is chosen, not when the menu is built, and without a
    // target nothing happens.
    auto addItem = [this](QMenu* menu, const QString& title, const QVariant& represented,
                          void (NilTargetActions::*action)(QObject*)) {
        QAction* a = menu->addAction(title);
        a->setData(represented);
        connect(a, &QAction::triggered, this, [this, a, action] {
            if (NilTargetActions* target = NilTargetActions::target(this)) {
                (target->*action)(a);
            }
        });
    };
    if (const ScriptPtr record = node->script()) {
        auto m = std::make_unique<QMenu>();
        const QVariant represented = QVariant::fromValue(record);
        addItem(m.get(), tr("Run"), represented, &NilTargetActions::run);
        m->addSeparator();
        // A built-in script offers just Run and Duplicate.
        if (!record->builtIn()) {
            addItem(m.get(), tr("Save script to…"), represented, &NilTargetActions::saveTo);
            m->addSeparator();
            addItem(m.get(), tr("Delete script"), represented, &NilTargetActions::deleteScript);
        }
        addItem(m.get(), tr("Duplicate script"), represented, &NilTargetActions::duplicate);
        return m;
    }
    if (const auto* queue = dynamic_cast<const SidebarQueueNode*>(node)) {
        // The row holds its run weakly. Once the run is gone there is no queue to clear, and so no
        // menu.
        const RunningScriptPtr running = queue->queuedBehind();
        if (!running) {
            return nullptr;
        }
        auto m = std::make_unique<QMenu>();
        addItem(m.get(), tr("Clear queue"), QVariant::fromValue(running),
                &NilTargetActions::clearQueue);
        return m;
    }
    if (const RunningScriptPtr running = node->runningScript()) {
        auto m = std::make_unique<QMenu>();
        if (running->queuedStarts() > 0) {
            addItem(m.get(), tr("Clear queue (%1 waiting)").arg(running->queuedStarts()),
                    QVariant::fromValue(running), &NilTargetActions::clearQueue);
            m->addSeparator();
        }
        // A start that failed has no log file to delete, only its row.
        addItem(m.get(), running->neverStarted() ? tr("Remove") : tr("Delete log"),
                QVariant::fromValue(running), &NilTargetActions::deleteRunningScript);
        return m;
    }
    return nullptr;
}

std::unique_ptr<QMimeData> SidebarViewController::pasteboardWriter(const QModelIndex& item) {
    // Built-in scripts, runs and headers give no data, so they cannot be dragged.
    const ScriptPtr record = item.isValid() ? itemModel->node(item)->script() : nullptr;
    if (!record || record->builtIn()) {
        return nullptr;
    }
    return record->pasteboardItem();
}

// Answers with the action a drop would perform, or IgnoreAction to refuse it. Drags from the
// outline must carry exactly one script and move it; drags from elsewhere must carry URLs and are
// copied in. Both may land only in the Scripts section.
Qt::DropAction SidebarViewController::validateDrop(const QMimeData* data, bool fromOutline,
                                                   const QModelIndex& proposedItem,
                                                   int childIndex) {
    // Rows of a filtered list are not at their library positions: no reordering, no import.
    if (!manager || !data || !filter->text().trimmed().isEmpty()) {
        return Qt::IgnoreAction;
    }
    SidebarNode* proposed = proposedItem.isValid() ? itemModel->node(proposedItem) : nullptr;
    Qt::DropAction candidate = Qt::IgnoreAction;
    if (fromOutline) {
        AppLogger::debug(QStringLiteral("reorder, proposedItem:") + describe(proposed) +
                         QStringLiteral(", index:") + QString::number(childIndex));
        const qsizetype count = draggedScriptIds(data).size();
        if (count >= 2) {
            AppLogger::debug(QStringLiteral("only one item can be reordered"));
            return Qt::IgnoreAction;
        }
        if (count == 0) {
            return Qt::IgnoreAction;
        }
        candidate = Qt::MoveAction;
    } else {
        if (!data->hasUrls()) {
            return Qt::IgnoreAction;
        }
        candidate = Qt::CopyAction;
    }
    if (proposed != scriptsSection) {
        return Qt::IgnoreAction;
    }
    // An index of -1 means the section itself, and like one past the last row it stands for the
    // end of the list, which is open to drops.
    if (childIndex == -1 || childIndex >= scriptsSection->childCount()) {
        return candidate;
    }
    // The index names the row the drop would go before. With built-in scripts in rows 0 and 1, an
    // index of 0 or 1 is refused, so nothing gets in above them; 2 is accepted.
    const ScriptPtr before = scriptsSection->child(childIndex)->script();
    if (!before || before->builtIn()) {
        return Qt::IgnoreAction;
    }
    return candidate;
}

// Takes the child index as a position in the library, which holds only while the list is
// unfiltered; validateDrop refuses drops during filtering.
bool SidebarViewController::acceptDrop(const QMimeData* data, bool fromOutline, const QModelIndex&,
                                       int childIndex) {
    if (!manager || !data || data->formats().isEmpty()) {
        return false;
    }
    const int length = static_cast<int>(manager->scripts.value().size());
    // With five scripts, -1 and 5 both become 5, the end, while 2 stays 2.
    const int target = (childIndex != -1 && childIndex < length) ? childIndex : length;
    return fromOutline ? reorder(data, target) : importFiles(data, target);
}

bool SidebarViewController::reorder(const QMimeData* data, int target) {
    const QStringList ids = draggedScriptIds(data);
    if (ids.isEmpty()) {
        return false;
    }
    // Finds the dragged script by its id. An id that is not in this library refuses the drop.
    const ScriptList& list = manager->scripts.value();
    int from = -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i)->id() == ids.first()) {
            from = i;
            break;
        }
    }
    if (from < 0) {
        return false;
    }
    // Move to offset: the record goes before the element that was at `target`. The store is
    // not saved here; its next save writes the order.
    manager->scripts.modify([from, target](ScriptList& scripts) {
        // Taking the record out moves the later ones up by one, hence the correction. In A, B, C,
        // D, moving A with a target of 2 leaves B, C, D and inserts at 1: B, A, C, D, so A stands
        // before C as asked. Moving upwards needs no correction.
        ScriptPtr moving = scripts.takeAt(from);
        scripts.insert(target > from ? target - 1 : target, moving);
    });
    return true;
}

// Each file stands alone: one that is not local, has another suffix or cannot be read is skipped
// and the rest go on. The drop fails only when no file is left to insert.
bool SidebarViewController::importFiles(const QMimeData* data, int target) {
    ScriptList imported;
    for (const QUrl& url : data->urls()) {
        if (!url.isValid() || !url.isLocalFile()) {
            continue;
        }
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        // The comparison respects case, so "job.SH" is not taken.
        if (info.suffix() != QLatin1String("sh") && info.suffix() != QLatin1String("command")) {
            continue;
        }
        AppError error;
        const std::optional<QString> text = TextReader::readText(path, &error);
        if (!text) {
            AppLogger::error(error, "outlineView(_:acceptDrop:item:childIndex:)", __LINE__);
            continue;
        }
        // Only the last suffix is removed from the name: "daily.backup.sh" becomes "daily.backup".
        ScriptPtr record = Script::create(info.completeBaseName(), *text, false);
        // A missing bookmark is logged but does not keep the script out, as its text has already
        // been read.
        if (const std::optional<QByteArray> bookmark = Bookmark::create(path)) {
            record->setBookmark(*bookmark);
        } else {
            AppLogger::error(QStringLiteral("cannot create bookmark for ") + url.toString());
        }
        imported.append(record);
    }
    if (imported.isEmpty()) {
        return false;
    }
    // The scripts are handed over in one call, in the order of the dropped URLs.
    manager->insert(imported, target);
    return true;
}
