#pragma once

#include "RunningScript.h"
#include "Script.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// A node of the sidebar's tree: a name, an optional represented object (a script record or a
// running script) and ordered children. Children are owned by their parent.
class SidebarNode {
public:
    explicit SidebarNode(QString name, std::shared_ptr<QObject> representedObject = nullptr);
    virtual ~SidebarNode();
    SidebarNode(const SidebarNode&) = delete;
    SidebarNode& operator=(const SidebarNode&) = delete;

    QString name;

    virtual bool isHeader() const { return false; }
    // A role's data that the node gives itself (rows of other kinds); invalid: the model's own.
    virtual QVariant data(int role) const {
        (void)role;
        return {};
    }

    const std::shared_ptr<QObject>& representedObject() const { return represented; }
    // The represented object as a record or a running script; null when it is something else.
    ScriptPtr script() const { return std::dynamic_pointer_cast<Script>(represented); }
    RunningScriptPtr runningScript() const {
        return std::dynamic_pointer_cast<RunningScript>(represented);
    }

    SidebarNode* parent() const { return parentNode; }
    int childCount() const { return static_cast<int>(childNodes.size()); }
    SidebarNode* child(int index) const;
    // The node's position among its parent's children; -1 without a parent.
    int indexInParent() const;

    SidebarNode* addChild(std::unique_ptr<SidebarNode> node);
    SidebarNode* insertChild(int index, std::unique_ptr<SidebarNode> node);
    void removeAllChildren();

    // The first descendant, breadth-first, whose represented object is this very object
    // (records and running scripts are equal only to themselves). Null when none.
    SidebarNode* node(const QObject* value) const;

private:
    std::shared_ptr<QObject> represented;
    SidebarNode* parentNode = nullptr;
    std::vector<std::unique_ptr<SidebarNode>> childNodes;
};
