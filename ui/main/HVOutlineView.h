#pragma once

#include <QRect>
#include <QTreeView>
#include <memory>
#include <utility>

class OutlineViewDelegate;
class OutlineViewDropDataSource;
class QMenu;

// The sidebar's outline: a tree view that asks its delegate for the context menu of the row
// under the pointer (without selecting it) and hands drags and drops to its data source. Rows
// that cannot be selected (section headers) and empty space never take the selection away:
// clicking them, or walking over a header with the arrow keys, keeps the selected row.
class HVOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit HVOutlineView(QWidget* parent = nullptr);
    ~HVOutlineView() override;

    void setOutlineDelegate(OutlineViewDelegate* delegate) { outlineDelegate = delegate; }
    void setDropDataSource(OutlineViewDropDataSource* source) { dropSource = source; }

    // The menu for a point of the viewport: the delegate's menu for the row there; null over
    // empty space or without a delegate.
    std::unique_ptr<QMenu> menuForEvent(const QPoint& viewportPosition);

    // Where a drop at a point of the viewport goes: the proposed item and the child index.
    // Over the upper half of a row that cannot take drops: before it; over the lower half:
    // after it; over an item that takes drops: on it (-1); below the rows: the end of the last
    // top-level item.
    std::pair<QModelIndex, int> dropTarget(const QPoint& viewportPosition) const;

    bool isDraggingFromHere() const { return draggingFromHere; }

    // The row whose context menu is open (outlined while it is); invalid otherwise.
    QModelIndex menuRow() const { return menuItem; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::DropAction validate(QDropEvent* event);
    bool isFromHere(const QDropEvent* event) const;
    QRect indicatorRect(const QModelIndex& item, int childIndex) const;

    OutlineViewDelegate* outlineDelegate = nullptr;
    OutlineViewDropDataSource* dropSource = nullptr;
    bool draggingFromHere = false;
    QRect dropIndicator;
    QPersistentModelIndex menuItem;
};
