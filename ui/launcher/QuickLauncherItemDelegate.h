#pragma once

#include <QStyledItemDelegate>

// Draws a launcher row: the last outcome's mark, the name, the category in a quieter colour and
// the hot key at the right.
class QuickLauncherItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
