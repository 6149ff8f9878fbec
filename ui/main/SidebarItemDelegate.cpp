#include "SidebarItemDelegate.h"

#include "SidebarModel.h"

QSize SidebarItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const bool header = index.data(SidebarModel::IsHeaderRole).toBool();
    size.setHeight(header ? headerRowHeight : rowHeight);
    return size;
}
