#pragma once

#include <QStyledItemDelegate>

// Row heights of the sidebar: section headers 25 points, other rows 20.
class SidebarItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int headerRowHeight = 25;
    static constexpr int rowHeight = 20;

    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
