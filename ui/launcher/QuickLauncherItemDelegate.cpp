/*
 * Paints a row in two layers: the style draws the item's background and selection, then the texts
 * go on top. One rectangle drives the layout and shrinks as parts are placed: the mark takes a
 * fixed column at the left, the hot key its own width at the right, and the name and category
 * share what remains. The texts and the outcome are read from the model's roles.
 */
#include "QuickLauncherItemDelegate.h"

#include "QuickLauncherModel.h"

#include <QApplication>
#include <QPainter>

namespace {
constexpr int margin = 8;
constexpr int markWidth = 18;
} // namespace

void QuickLauncherItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // initStyleOption fills in the display text; left there, the style would draw the name a
    // second time beneath the one painted below.
    background.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorRole textRole = selected ? QPalette::HighlightedText : QPalette::Text;
    QColor quiet = option.palette.color(textRole);
    quiet.setAlphaF(0.6);
    QRect area = option.rect.adjusted(margin, 0, -margin, 0);

    // The view uses the same painter for other rows, so the pen and font changed from here on are
    // put back at the end.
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
    // The column is taken even without a mark, so that the names of all rows line up.
    area.setLeft(area.left() + markWidth);

    const QString hotKey = index.data(QuickLauncherModel::hotKeyRole).toString();
    if (!hotKey.isEmpty()) {
        painter->setPen(quiet);
        const int width = option.fontMetrics.horizontalAdvance(hotKey);
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignRight, hotKey);
        // A hot key 40 pixels wide takes 40 + 16 = 56 from the right, which leaves a gap before
        // it.
        area.setRight(area.right() - width - 2 * margin);
    }
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString category = index.data(QuickLauncherModel::categoryRole).toString();
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(option.palette.color(textRole));
    // Measured in bold, the font it is drawn in. The name may use the whole remaining width, so a
    // long one squeezes out the category.
    const QString shownName = QFontMetrics(bold).elidedText(name, Qt::ElideRight, area.width());
    painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, shownName);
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
    // The same formula as the launcher's fallback height when the list has no row to measure;
    // change both together.
    return QSize(200, option.fontMetrics.height() + 12);
}
