#include "SidebarItemDelegate.h"

#include "HVOutlineView.h"
#include "SidebarModel.h"

#include <QPainter>

QSize SidebarItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const bool header = index.data(SidebarModel::IsHeaderRole).toBool();
    size.setHeight(header ? headerRowHeight : rowHeight);
    return size;
}

void SidebarItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    bool outlined = false;
    if (index.data(SidebarModel::IsHeaderRole).toBool()) {
        outlined = opt.state.testFlag(QStyle::State_HasFocus);
        opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
    }
    if (const auto* view = qobject_cast<const HVOutlineView*>(opt.widget);
        view && view->menuRow() == index) {
        outlined = true;
    }
    QStyledItemDelegate::paint(painter, opt, index);
    if (outlined) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(opt.palette.color(QPalette::Highlight), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(opt.rect).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
        painter->restore();
    }
}
