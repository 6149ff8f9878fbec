#pragma once

#include <QStyledItemDelegate>

// Rows of the sidebar: section headers 25 points high, other rows 20. A header is never drawn
// as selected; it shows keyboard focus as an outline. The row whose context menu is open is
// outlined as well. A run row shows its start time and duration after the name, dimmer.
class SidebarItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int headerRowHeight = 25;
    static constexpr int rowHeight = 20;

    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    void paintWithDetail(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index, const QString& detail) const;
    // The row with a small clock at its right end, the name shortened to leave it room.
    void paintWithClock(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const;
};
