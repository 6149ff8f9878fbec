#pragma once

#include <QList>
#include <QStyledItemDelegate>

// Draws a launcher row: the last outcome's mark, the name with the letters the query matched
// marked, the category in a quieter colour and the hot key at the right.
class QuickLauncherItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static void drawName(QPainter* painter, const QRect& area, const QFont& font,
                         const QString& name, const QList<int>& letters, const QColor& markColour);
};
