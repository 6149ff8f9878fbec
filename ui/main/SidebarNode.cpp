/*
 * Keeps a tree in which a parent owns its children and each child points back without owning.
 * Adding a node hands it to the tree and returns a plain pointer that is good until the node is
 * removed. The tree tells no view about its changes; that is left to the model.
 */
#include "SidebarNode.h"

#include <algorithm>
#include <deque>

SidebarNode::SidebarNode(QString name, std::shared_ptr<QObject> representedObject)
    : name(std::move(name)), represented(std::move(representedObject)) {}

SidebarNode::~SidebarNode() = default;

SidebarNode* SidebarNode::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    return childNodes[static_cast<std::size_t>(index)].get();
}

int SidebarNode::indexInParent() const {
    if (!parentNode) {
        return -1;
    }
    for (int i = 0; i < parentNode->childCount(); ++i) {
        if (parentNode->child(i) == this) {
            return i;
        }
    }
    return -1;
}

SidebarNode* SidebarNode::addChild(std::unique_ptr<SidebarNode> node) {
    node->parentNode = this;
    childNodes.push_back(std::move(node));
    return childNodes.back().get();
}

SidebarNode* SidebarNode::insertChild(int index, std::unique_ptr<SidebarNode> node) {
    node->parentNode = this;
    // An index out of range goes to the nearest end: -1 becomes 0.
    const auto at = childNodes.begin() + std::clamp<std::ptrdiff_t>(index, 0, childCount());
    return childNodes.insert(at, std::move(node))->get();
}

void SidebarNode::removeAllChildren() {
    // Destroys the children with their subtrees, so plain pointers to them end here.
    childNodes.clear();
}

SidebarNode* SidebarNode::node(const QObject* value) const {
    if (!value) {
        return nullptr;
    }
    std::deque<SidebarNode*> queue;
    for (const auto& c : childNodes) {
        queue.push_back(c.get());
    }
    // Nodes leave at the front while their children join at the back, which gives the
    // breadth-first order.
    while (!queue.empty()) {
        SidebarNode* current = queue.front();
        queue.pop_front();
        if (current->represented.get() == value) {
            return current;
        }
        for (const auto& c : current->childNodes) {
            queue.push_back(c.get());
        }
    }
    return nullptr;
}
