/*
 * Presents a tree of nodes to Qt's item views. Each index carries a raw pointer to its node, while
 * the row number is found by searching the parent's children. Rows change through methods that
 * wrap the tree's edits in Qt's begin and end calls; editing the tree directly would leave the
 * views with stale indexes. After a section is refilled, the model connects to the scripts and
 * runs behind the new rows and turns their signals into dataChanged, and data() then reads the
 * current values from those objects.
 */
#include "SidebarModel.h"

#include "RunDuration.h"
#include "RunOutcome.h"
#include "RunStateIcon.h"
#include "SidebarLinkNode.h"
#include "SidebarQueueNode.h"
#include "TriggerStatus.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

SidebarModel::SidebarModel(SidebarNode* root, QObject* parent)
    : QAbstractItemModel(parent), rootNode(root) {
    // The shared status may be absent; data() checks for the same null and then reports no
    // triggers.
    if (TriggerStatus* status = TriggerStatus::shared()) {
        connect(status, &TriggerStatus::changed, this, &SidebarModel::triggersChanged);
    }
}

void SidebarModel::triggersChanged() {
    // Announces the rows of each section as one range, 0 to 2 for a section of three. An empty
    // section is skipped, since it has no last row.
    for (int i = 0; i < rootNode->childCount(); ++i) {
        SidebarNode* section = rootNode->child(i);
        if (section->childCount() > 0) {
            const QModelIndex parentIndex = index(section);
            emit dataChanged(index(0, 0, parentIndex),
                             index(section->childCount() - 1, 0, parentIndex),
                             {HasTriggersRole, Qt::ToolTipRole});
        }
    }
}

SidebarModel::~SidebarModel() {
    // Cut while the members still exist: QObject would drop these connections too, but only after
    // this class's own members are gone.
    for (auto& [section, connections] : nameConnections) {
        for (const auto& c : connections) {
            disconnect(c);
        }
    }
}

// Relies on createIndex having stored the node. An index must not be passed in after its node is
// removed, so code that keeps one for longer needs a QPersistentModelIndex.
SidebarNode* SidebarModel::node(const QModelIndex& index) const {
    if (!index.isValid()) {
        return rootNode;
    }
    return static_cast<SidebarNode*>(index.internalPointer());
}

QModelIndex SidebarModel::index(const SidebarNode* node) const {
    if (!node || node == rootNode || !node->parent()) {
        return {};
    }
    // A linear search among the siblings, so the cost grows with the section.
    const int row = node->indexInParent();
    if (row < 0) {
        return {};
    }
    return createIndex(row, 0, const_cast<SidebarNode*>(node));
}

void SidebarModel::replaceChildren(SidebarNode* section,
                                   std::vector<std::unique_ptr<SidebarNode>> nodes) {
    const QModelIndex parentIndex = index(section);
    // The old observations go first: their handlers search the rows that are about to be removed.
    for (const auto& c : nameConnections[section]) {
        disconnect(c);
    }
    nameConnections[section].clear();
    // Empty ranges are skipped for removal and insertion alike, because Qt expects a last row no
    // smaller than the first.
    if (section->childCount() > 0) {
        beginRemoveRows(parentIndex, 0, section->childCount() - 1);
        section->removeAllChildren();
        endRemoveRows();
    }
    if (!nodes.empty()) {
        // Three nodes are announced as rows 0 to 2, before the tree changes, as Qt requires.
        beginInsertRows(parentIndex, 0, static_cast<int>(nodes.size()) - 1);
        for (auto& n : nodes) {
            section->addChild(std::move(n));
        }
        endInsertRows();
    }
    // Only now are there rows to observe. Both calls add to the list that was emptied above.
    followNames(section);
    followRunStates(section);
}

SidebarNode* SidebarModel::appendSection(std::unique_ptr<SidebarNode> section) {
    // The count before the insertion is the number of the new row. The returned pointer does not
    // own the section; the root does.
    const int row = rootNode->childCount();
    beginInsertRows({}, row, row);
    SidebarNode* added = rootNode->addChild(std::move(section));
    endInsertRows();
    return added;
}

SidebarNode* SidebarModel::insertSection(int row, std::unique_ptr<SidebarNode> section) {
    // Clamped before it is announced, so that the announced row is the one insertChild uses: 9
    // with two sections becomes 2.
    row = std::clamp(row, 0, rootNode->childCount());
    beginInsertRows({}, row, row);
    SidebarNode* added = rootNode->insertChild(row, std::move(section));
    endInsertRows();
    return added;
}

void SidebarModel::followNames(SidebarNode* section) {
    auto& connections = nameConnections[section];
    for (int i = 0; i < section->childCount(); ++i) {
        SidebarNode* child = section->child(i);
        const ScriptPtr record = child->script();
        if (!record) {
            continue;
        }
        // Looked up at each change: the row may have moved since.
        connections.push_back(
            connect(record.get(), &Script::nameChanged, this, [this, section, raw = record.get()] {
                // The captured pointer is compared but not followed, and it does not keep the
                // record alive.
                for (int r = 0; r < section->childCount(); ++r) {
                    SidebarNode* n = section->child(r);
                    if (n->representedObject().get() == raw) {
                        const QModelIndex at = index(n);
                        emit dataChanged(at, at, {Qt::DisplayRole});
                    }
                }
            }));
    }
}

void SidebarModel::followRunStates(SidebarNode* section) {
    auto& connections = nameConnections[section];
    for (int i = 0; i < section->childCount(); ++i) {
        const RunningScriptPtr running = section->child(i)->runningScript();
        if (!running) {
            continue;
        }
        // One handler serves the four signals below, since the icon, tip, description and detail
        // are all worked out afresh from the run.
        const auto refresh = [this, section, raw = running.get()] {
            for (int r = 0; r < section->childCount(); ++r) {
                SidebarNode* n = section->child(r);
                if (n->representedObject().get() == raw) {
                    const QModelIndex at = index(n);
                    emit dataChanged(at, at,
                                     {Qt::DecorationRole, Qt::ToolTipRole,
                                      Qt::AccessibleDescriptionRole, RunDetailRole});
                }
            }
        };
        connections.push_back(
            connect(running.get(), &RunningScript::isRunningChanged, this, refresh));
        connections.push_back(connect(running.get(), &RunningScript::ended, this, refresh));
        connections.push_back(
            connect(running.get(), &RunningScript::stopStateChanged, this, refresh));
        connections.push_back(
            connect(running.get(), &RunningScript::queuedStartsChanged, this, refresh));
    }
}

QString SidebarModel::runToolTip(const RunningScript& running) {
    QString tip = running.name() + QLatin1Char('\n') +
                  tr("Started at %1").arg(RunDuration::startTime(running));
    // An empty duration or outcome leaves out its part of the tip, together with its comma or line
    // break.
    if (const QString duration = RunDuration::of(running); !duration.isEmpty()) {
        tip += tr(", ran %1").arg(duration);
    }
    if (const QString outcome = RunOutcome::of(running).text(); !outcome.isEmpty()) {
        tip += QLatin1Char('\n') + outcome;
    }
    if (running.queuedStarts() > 0) {
        tip += QLatin1Char('\n') +
               (running.queuedStarts() == 1
                    ? tr("1 more start waits for it to end")
                    : tr("%1 more starts wait for it to end").arg(running.queuedStarts()));
    }
    return tip;
}

QString SidebarModel::queuedText(const RunningScript& running, const QString& separator) {
    // A separator of ", " and two waiting starts give ", 2 queued". At zero the separator goes
    // too, so a caller can append the result without a check.
    const int count = running.queuedStarts();
    return count > 0 ? separator + tr("%1 queued").arg(count) : QString();
}

QModelIndex SidebarModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0) {
        return {};
    }
    // An invalid parent yields the root, whose rows are the sections. child() answers null for a
    // row out of range, which becomes an invalid index.
    SidebarNode* p = node(parent);
    SidebarNode* c = p ? p->child(row) : nullptr;
    if (!c) {
        return {};
    }
    return createIndex(row, 0, c);
}

QModelIndex SidebarModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) {
        return {};
    }
    // For a section the parent is the root, whose index is invalid: that is how Qt marks a
    // top-level row.
    return index(node(child)->parent());
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children, by Qt's convention for tree models.
    if (parent.column() > 0) {
        return 0;
    }
    SidebarNode* n = node(parent);
    return n ? n->childCount() : 0;
}

int SidebarModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool SidebarModel::hasChildren(const QModelIndex& parent) const {
    SidebarNode* n = node(parent);
    if (!n) {
        return false;
    }
    // A section can be expanded even while it is empty.
    return n == rootNode || n->isHeader() || n->childCount() > 0;
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    SidebarNode* n = node(index);
    // Queue and link rows are answered apart from the rest: roles they do not handle come back
    // invalid, which the delegate reads as no header, no detail and no triggers.
    if (const auto* queue = dynamic_cast<const SidebarQueueNode*>(n)) {
        return queueData(*queue, role);
    }
    if (const auto* link = dynamic_cast<const SidebarLinkNode*>(n)) {
        return linkData(*link, role);
    }
    // A node's own answer wins over the model's; an invalid one falls through to the cases below.
    if (QVariant own = n->data(role); own.isValid()) {
        return own;
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        // The name is read from the record and not from the node, whose copy dates from when the
        // row was made.
        if (const ScriptPtr record = n->script()) {
            // Asks this same method for the other role, so that the tip and the clock agree.
            if (role == Qt::ToolTipRole && data(index, HasTriggersRole).toBool()) {
                return tr("%1\nStarted by triggers too").arg(record->name());
            }
            return record->name();
        }
        if (const RunningScriptPtr running = n->runningScript()) {
            // The tip tells when it started, how long it ran and how it ended.
            if (role == Qt::ToolTipRole) {
                return runToolTip(*running);
            }
            return running->name();
        }
        return n->name;
    case Qt::DecorationRole:
        if (const RunningScriptPtr running = n->runningScript()) {
            return RunStateIcon::of(*running);
        }
        return {};
    case Qt::AccessibleDescriptionRole:
        if (const RunningScriptPtr running = n->runningScript()) {
            // A run still going reads "Running, 2 queued" with two waiting starts; otherwise the
            // outcome's text stands in place of the first word.
            const RunOutcome outcome = RunOutcome::of(*running);
            return (outcome.state() == RunOutcome::State::running ? tr("Running")
                                                                  : outcome.text()) +
                   queuedText(*running, QStringLiteral(", "));
        }
        return {};
    case IsHeaderRole:
        return n->isHeader();
    case HasTriggersRole:
        if (const ScriptPtr record = n->script()) {
            const TriggerStatus* status = TriggerStatus::shared();
            return status && status->hasTriggers(record->id());
        }
        return false;
    case RunDetailRole:
        if (const RunningScriptPtr running = n->runningScript()) {
            const QString duration = RunDuration::of(*running);
            const QString start = RunDuration::startTime(*running);
            return duration.isEmpty() ? start : start + QStringLiteral(" \u00b7 ") + duration;
        }
        return {};
    case Qt::FontRole:
        if (n->isHeader()) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

QVariant SidebarModel::queueData(const SidebarQueueNode& queue, int role) {
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return queue.name;
    case Qt::ToolTipRole:
        return tr("Starts waiting for this run to end; right-click to clear them");
    case Qt::ForegroundRole:
        // Read from the palette at each request, so a changed palette is picked up.
        return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    default:
        return {};
    }
}

QVariant SidebarModel::linkData(const SidebarLinkNode& link, int role) {
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return link.name;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return link.toolTip();
    case Qt::ForegroundRole:
        return QGuiApplication::palette().brush(QPalette::Normal, QPalette::Link);
    default:
        return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    SidebarNode* n = node(index);
    // Enabled, since a disabled row would take no clicks, but left out of selection and dragging.
    if (dynamic_cast<const SidebarQueueNode*>(n) || dynamic_cast<const SidebarLinkNode*>(n)) {
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    }
    if (n->isHeader()) {
        // A drop between two rows has their section as its parent, so the header must accept drops
        // for reordering to work. validateDrop in the view controller narrows this down to the
        // Scripts section.
        return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    }
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Agrees with pasteboardWriter in the view controller, which gives no drag data for built-in
    // scripts.
    if (const ScriptPtr record = n->script(); record && !record->builtIn()) {
        f |= Qt::ItemIsDragEnabled;
    }
    return f;
}
