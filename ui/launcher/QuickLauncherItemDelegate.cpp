/*
 * Paints one launcher row from the model's roles. The style draws the background first, then
 * paint() fills a shrinking rectangle: the mark at the left, the hot key at the right, and the
 * name and category in what remains. The name is elided before it goes to drawName(), which lays
 * it out as text with format ranges so that single letters can be marked.
 */
#include "QuickLauncherItemDelegate.h"

#include "QuickLauncherModel.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace {
constexpr int margin = 8;
constexpr int markWidth = 18;
} // namespace

// The name with the letters the query matched underlined (and, unless the row is selected, in
// the highlight colour), as a launcher shows why a row is there.
void QuickLauncherItemDelegate::drawName(QPainter* painter, const QRect& area, const QFont& font,
                                         const QString& name, const QList<int>& letters,
                                         const QColor& markColour) {
    QTextLayout layout(name, font);
    QList<QTextLayout::FormatRange> marks;
    for (const int at : letters) {
        // The ellipsis is not a letter of the name: for "Backu…", six characters long, positions
        // from 5 on are dropped. Stopping at the first one relies on the positions being in
        // ascending order.
        if (at >= name.size() - (name.endsWith(QChar(0x2026)) ? 1 : 0)) {
            break; // elided away
        }
        // Neighbouring letters share one range: positions 0, 1 and 4 become a range of length 2 at
        // 0 and one of length 1 at 4.
        if (!marks.isEmpty() && marks.last().start + marks.last().length == at) {
            ++marks.last().length;
            continue;
        }
        QTextLayout::FormatRange range;
        range.start = at;
        range.length = 1;
        range.format.setFontUnderline(true);
        range.format.setForeground(markColour);
        marks.append(range);
    }
    layout.setFormats(marks);
    layout.beginLayout();
    // Only one line is made, so the caller must pass a name that already fits the area.
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) {
        return;
    }
    const qreal top = area.top() + (area.height() - line.height()) / 2.0;
    layout.draw(painter, QPointF(area.left(), top));
}

void QuickLauncherItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Without its text the style draws only the rest of the item; otherwise the name would appear
    // twice, once under the marked one.
    background.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorRole textRole = selected ? QPalette::HighlightedText : QPalette::Text;
    QColor quiet = option.palette.color(textRole);
    quiet.setAlphaF(0.6);
    QRect area = option.rect.adjusted(margin, 0, -margin, 0);

    // The view uses the same painter for other rows, so the pen and font set below must not
    // outlast this call.
    painter->save();
    const QString outcome = index.data(QuickLauncherModel::outcomeRole).toString();
    if (!outcome.isEmpty()) {
        painter->setPen(outcome == QLatin1String("succeeded") ? QColor(0x2e, 0x9e, 0x44)
                                                              : QColor(0xd0, 0x30, 0x30));
        painter->drawText(QRect(area.left(), area.top(), markWidth, area.height()),
                          Qt::AlignVCenter | Qt::AlignLeft,
                          outcome == QLatin1String("succeeded") ? QStringLiteral("✓")
                                                                : QStringLiteral("✗"));
    }
    // The space is taken even without a mark, so that the names of all rows line up.
    area.setLeft(area.left() + markWidth);

    const QString hotKey = index.data(QuickLauncherModel::hotKeyRole).toString();
    if (!hotKey.isEmpty()) {
        painter->setPen(quiet);
        const int width = option.fontMetrics.horizontalAdvance(hotKey);
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignRight, hotKey);
        // The hot key takes its room before the name is elided: with the right edge at 300 and a
        // text 40 wide, the name and category end at 244.
        area.setRight(area.right() - width - 2 * margin);
    }
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString category = index.data(QuickLauncherModel::categoryRole).toString();
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(option.palette.color(textRole));
    // Measured with the bold font because the name is drawn in bold; the regular font's widths
    // would not match.
    const QString shownName = QFontMetrics(bold).elidedText(name, Qt::ElideRight, area.width());
    drawName(painter, area, bold, shownName,
             index.data(QuickLauncherModel::matchedLettersRole).value<QList<int>>(),
             option.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight));
    if (!category.isEmpty()) {
        const int used = QFontMetrics(bold).horizontalAdvance(shownName) + margin;
        QRect rest = area.adjusted(used, 0, 0, 0);
        painter->setFont(option.font);
        painter->setPen(quiet);
        painter->drawText(rest, Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(category, Qt::ElideRight, rest.width()));
    }
    painter->restore();
}

QSize QuickLauncherItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                          const QModelIndex&) const {
    // The height follows the view's font: a font 16 high gives a row of 28.
    return QSize(200, option.fontMetrics.height() + 12);
}
