#pragma once

#include <QFontMetrics>
#include <QStyledItemDelegate>

// Rows of the sidebar: section headers 25 points high, other rows 20. A header is never drawn
// as selected; it shows keyboard focus as an outline. The row whose context menu is open is
// outlined as well. A run row shows its start time and duration after the name, dimmer.
class SidebarItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The texts of a run row as shown in a row of the given width: the name is kept whole as
    // long as the row can hold it, the detail gives way first (shortened, then left out).
    struct DetailTexts {
        QString name;
        QString detail;
    };
    static DetailTexts fitDetail(const QFontMetrics& metrics, const QString& name,
                                 const QString& detail, int width);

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
