#pragma once

#include <QModelIndex>
#include <memory>

class QMenu;

// Answers the context menu of an outline row. The item is the row's model index.
class OutlineViewDelegate {
public:
    virtual ~OutlineViewDelegate() = default;

    // The menu for the item, or null for none.
    virtual std::unique_ptr<QMenu> menu(const QModelIndex& item) = 0;
};
