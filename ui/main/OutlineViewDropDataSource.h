#pragma once

#include <QModelIndex>
#include <Qt>
#include <memory>

class QMimeData;

// The drag-and-drop answers of an outline's data source. A drop position is a proposed item
// (invalid for the root) and a child index in it: -1 for a drop on the item itself.
class OutlineViewDropDataSource {
public:
    virtual ~OutlineViewDropDataSource() = default;

    // What a drag of the item carries, or null when it cannot be dragged.
    virtual std::unique_ptr<QMimeData> pasteboardWriter(const QModelIndex& item) = 0;
    // `fromOutline` is true when the drag started in this very outline (a reorder).
    virtual Qt::DropAction validateDrop(const QMimeData* data, bool fromOutline,
                                        const QModelIndex& proposedItem, int childIndex) = 0;
    virtual bool acceptDrop(const QMimeData* data, bool fromOutline, const QModelIndex& item,
                            int childIndex) = 0;
};
