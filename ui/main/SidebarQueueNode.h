#pragma once

#include "SidebarNode.h"

// The row under a running entry that tells how many starts of its script wait for that run to
// end (its options queue them); not selectable, its context menu clears them.
class SidebarQueueNode : public SidebarNode {
public:
    SidebarQueueNode(QString text, const RunningScriptPtr& running)
        : SidebarNode(std::move(text)), behind(running) {}

    RunningScriptPtr queuedBehind() const { return behind.lock(); }

private:
    std::weak_ptr<RunningScript> behind;
};
