#include "HVOutlineView.h"

#include "OutlineViewDelegate.h"
#include "OutlineViewDropDataSource.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

HVOutlineView::HVOutlineView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false); // drawn here: the base class's indicator follows its own rules
    setUniformRowHeights(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Headers open and close on a single click (mousePressEvent); rows have nothing to open.
    setExpandsOnDoubleClick(false);
}

HVOutlineView::~HVOutlineView() = default;

std::unique_ptr<QMenu> HVOutlineView::menuForEvent(const QPoint& viewportPosition) {
    const QModelIndex item = indexAt(viewportPosition);
    if (!item.isValid() || !outlineDelegate) {
        return nullptr;
    }
    return outlineDelegate->menu(item);
}

void HVOutlineView::contextMenuEvent(QContextMenuEvent* event) {
    QPoint at = viewport()->mapFrom(this, event->pos());
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The menu key: the menu of the selected row, below it.
        const QModelIndex current =
            selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
        if (!current.isValid()) {
            event->ignore();
            return;
        }
        at = visualRect(current).center();
    }
    std::unique_ptr<QMenu> menu = menuForEvent(at);
    if (!menu) {
        event->ignore();
        return;
    }
    event->accept();
    // The row the menu acts on is outlined while the menu is open; the selection stays.
    menuItem = indexAt(at);
    viewport()->update();
    const QPoint global = event->reason() == QContextMenuEvent::Keyboard
                              ? viewport()->mapToGlobal(visualRect(menuItem).bottomLeft())
                              : event->globalPos();
    menu->exec(global);
    menuItem = QPersistentModelIndex();
    viewport()->update();
}

void HVOutlineView::mousePressEvent(QMouseEvent* event) {
    // A right click opens the row's menu (contextMenuEvent) without selecting the row.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    // A section header cannot be selected: a click anywhere on it shows or hides its rows, not
    // only one on its small arrow (which the base class handles).
    const QModelIndex at = indexAt(event->position().toPoint());
    const bool onHeaderText = at.isValid() && !(model()->flags(at) & Qt::ItemIsSelectable) &&
                              model()->hasChildren(at) &&
                              event->position().x() >= visualRect(at).left();
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && onHeaderText) {
        setExpanded(at, !isExpanded(at));
    }
}

QItemSelectionModel::SelectionFlags HVOutlineView::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const {
    // A header or empty space keeps the selection, and so does Ctrl with the selected row:
    // the pane beside the list always shows the row that is selected.
    if (!index.isValid() || !(model()->flags(index) & Qt::ItemIsSelectable)) {
        return QItemSelectionModel::NoUpdate;
    }
    const QItemSelectionModel::SelectionFlags command = QTreeView::selectionCommand(index, event);
    if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) {
        return QItemSelectionModel::NoUpdate;
    }
    return command;
}

void HVOutlineView::keyPressEvent(QKeyEvent* event) {
    // Delete belongs to the window (it deletes the selection); the base class would take it
    // for a type-ahead search.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        event->ignore();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void HVOutlineView::startDrag(Qt::DropActions) {
    if (!dropSource) {
        return;
    }
    const QModelIndexList rows =
        selectionModel() ? selectionModel()->selectedRows() : QModelIndexList{};
    if (rows.size() != 1) {
        return;
    }
    std::unique_ptr<QMimeData> data = dropSource->pasteboardWriter(rows.first());
    if (!data) {
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(data.release());
    drag->setPixmap(viewport()->grab(visualRect(rows.first())));
    draggingFromHere = true;
    // Other programs copy the exported file; within the list the drop answers a move (reorder).
    // The rows are never removed here: a reorder changes the store, which rebuilds the list.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    draggingFromHere = false;
    dropIndicator = {};
    viewport()->update();
}

bool HVOutlineView::isFromHere(const QDropEvent* event) const {
    return draggingFromHere || event->source() == this || event->source() == viewport();
}

std::pair<QModelIndex, int> HVOutlineView::dropTarget(const QPoint& viewportPosition) const {
    QAbstractItemModel* m = model();
    if (!m) {
        return {{}, -1};
    }
    const QModelIndex at = indexAt(viewportPosition);
    if (!at.isValid()) {
        const int sections = m->rowCount();
        if (sections == 0) {
            return {{}, 0};
        }
        const QModelIndex last = m->index(sections - 1, 0);
        return {last, m->rowCount(last)};
    }
    if (m->flags(at) & Qt::ItemIsDropEnabled) {
        return {at, -1};
    }
    const QRect r = visualRect(at);
    const bool upperHalf = viewportPosition.y() < r.center().y();
    return {at.parent(), upperHalf ? at.row() : at.row() + 1};
}

QRect HVOutlineView::indicatorRect(const QModelIndex& item, int childIndex) const {
    if (childIndex < 0) {
        return visualRect(item);
    }
    const QAbstractItemModel* m = model();
    const int width = viewport()->width();
    QRect anchor;
    bool below = false;
    if (childIndex < m->rowCount(item) && (!item.isValid() || isExpanded(item))) {
        anchor = visualRect(m->index(childIndex, 0, item));
    } else if (m->rowCount(item) > 0 && (!item.isValid() || isExpanded(item))) {
        anchor = visualRect(m->index(m->rowCount(item) - 1, 0, item));
        below = true;
    } else {
        anchor = visualRect(item);
        below = true;
    }
    const int y = below ? anchor.bottom() + 1 : anchor.top();
    return QRect(anchor.left(), y - 1, width - anchor.left(), 2);
}

Qt::DropAction HVOutlineView::validate(QDropEvent* event) {
    if (!dropSource) {
        return Qt::IgnoreAction;
    }
    const auto [item, childIndex] = dropTarget(event->position().toPoint());
    const Qt::DropAction action =
        dropSource->validateDrop(event->mimeData(), isFromHere(event), item, childIndex);
    const QRect indicator = action == Qt::IgnoreAction ? QRect() : indicatorRect(item, childIndex);
    if (indicator != dropIndicator) {
        dropIndicator = indicator;
        viewport()->update();
    }
    return action;
}

void HVOutlineView::dragEnterEvent(QDragEnterEvent* event) {
    // Entering is always allowed: whether a drop is possible depends on the position.
    event->acceptProposedAction();
}

void HVOutlineView::dragMoveEvent(QDragMoveEvent* event) {
    const Qt::DropAction action = validate(event);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void HVOutlineView::dragLeaveEvent(QDragLeaveEvent* event) {
    dropIndicator = {};
    viewport()->update();
    event->accept();
}

void HVOutlineView::dropEvent(QDropEvent* event) {
    const Qt::DropAction action = validate(event);
    dropIndicator = {};
    viewport()->update();
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    const auto [item, childIndex] = dropTarget(event->position().toPoint());
    if (dropSource->acceptDrop(event->mimeData(), isFromHere(event), item, childIndex)) {
        event->setDropAction(action);
        event->accept();
    } else {
        event->ignore();
    }
}

void HVOutlineView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    if (dropIndicator.isNull()) {
        return;
    }
    QPainter painter(viewport());
    const QColor colour = palette().color(QPalette::Highlight);
    if (dropIndicator.height() > 2) {
        painter.setPen(QPen(colour, 2));
        painter.drawRoundedRect(dropIndicator.adjusted(1, 1, -2, -2), 4, 4);
    } else {
        painter.fillRect(dropIndicator, colour);
    }
}
