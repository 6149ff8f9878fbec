#pragma once

#include "SidebarNode.h"

#include <functional>
#include <utility>

// A row that does something when clicked or activated with Enter ("Show All…" under the
// History rows), drawn as a link; never selected.
class SidebarLinkNode : public SidebarNode {
public:
    SidebarLinkNode(QString text, QString toolTip, std::function<void()> action)
        : SidebarNode(std::move(text)), tip(std::move(toolTip)), onActivate(std::move(action)) {}

    const QString& toolTip() const { return tip; }
    void activate() const {
        if (onActivate) {
            onActivate();
        }
    }

private:
    QString tip;
    std::function<void()> onActivate;
};
