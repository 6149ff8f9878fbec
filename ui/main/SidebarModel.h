#pragma once

#include "SidebarNode.h"

#include <QAbstractItemModel>
#include <QMetaObject>
#include <map>
#include <memory>
#include <vector>

// The item model over the sidebar's node tree: one column, a header node per section, one row
// per record or running script. A record's row shows the record's current name, so renaming it
// updates the row without a rebuild. A running script's row carries an icon of its state
// (running, succeeded, failed), which follows the run.
class RunningScript;

class SidebarModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The model does not own the tree; `root` must outlive it.
    enum Role {
        IsHeaderRole = Qt::UserRole + 1,
        // A run row's second, dimmer part: its start time, then how long it ran ("17:52:19 · 2 s").
        RunDetailRole,
        // A record's row: the script has triggers (the row shows a small clock).
        HasTriggersRole,
    };

    explicit SidebarModel(SidebarNode* root, QObject* parent = nullptr);
    ~SidebarModel() override;

    // The node of an index; the root for an invalid index.
    SidebarNode* node(const QModelIndex& index) const;
    // The index of a node; invalid for the root or a node outside the tree.
    QModelIndex index(const SidebarNode* node) const;

    // Makes `nodes` the children of `section` (a child of the root), as one removal and one
    // insertion of rows, so that the rest of the view keeps its state.
    void replaceChildren(SidebarNode* section, std::vector<std::unique_ptr<SidebarNode>> nodes);
    // Adds a section below the root.
    SidebarNode* appendSection(std::unique_ptr<SidebarNode> section);
    // Adds a section below the root at `row`.
    SidebarNode* insertSection(int row, std::unique_ptr<SidebarNode> section);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // "Name\nStarted at 17:52:19, ran 2 s\nExited with status 0".
    static QString runToolTip(const RunningScript& running);
    // "<separator>2 queued" for a run that starts of its script wait for, else empty.
    static QString queuedText(const RunningScript& running, const QString& separator);
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    static QVariant queueData(const class SidebarQueueNode& queue, int role);
    static QVariant linkData(const class SidebarLinkNode& link, int role);
    void followNames(SidebarNode* section);
    void followRunStates(SidebarNode* section);
    // Every record row's trigger clock and tip may have changed.
    void triggersChanged();

    SidebarNode* rootNode;
    // The name observations of each section's records and the state observations of its
    // runs, renewed with the section's rows.
    std::map<SidebarNode*, std::vector<QMetaObject::Connection>> nameConnections;
};
