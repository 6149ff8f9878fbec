#pragma once

#include "SidebarNode.h"

// A section header of the sidebar ("Running Scripts", "Scripts").
class SidebarHeaderNode : public SidebarNode {
public:
    explicit SidebarHeaderNode(QString name) : SidebarNode(std::move(name)) {}

    bool isHeader() const override { return true; }
};
