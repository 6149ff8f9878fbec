/*
 * Sizes and paints the rows of the sidebar tree. Both the height and the look of a row follow from
 * the model's roles: painting picks the plain style drawing, one with a dim second text, or one
 * with a clock. The two special drawings let the style paint background, icon and selection, and
 * then add their own part on top. An outline, where one is wanted, goes over the finished row.
 */
#include "SidebarItemDelegate.h"

#include "HVOutlineView.h"
#include "SidebarModel.h"

#include <QApplication>
#include <QPainter>

namespace {

// The space between the name and the detail, in widths of a blank.
constexpr int detailGapBlanks = 2;
// Shorter than this, a shortened detail says nothing: it is left out.
constexpr int shortestDetailCharacters = 4;

// Measured in the row's own font, so the gap grows with it: blanks 4 pixels wide give a gap of 8.
int gapWidth(const QFontMetrics& metrics) {
    return metrics.horizontalAdvance(QLatin1Char(' ')) * detailGapBlanks;
}

} // namespace

QSize SidebarItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // The width stays as the base class computes it; the height is fixed, whatever the font or
    // icon would ask for.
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
        // Read before the next statement clears the flag, or a focused header would get no
        // outline.
        outlined = opt.state.testFlag(QStyle::State_HasFocus);
        opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
    }
    if (const auto* view = qobject_cast<const HVOutlineView*>(opt.widget);
        view && view->menuRow() == index) {
        outlined = true;
    }
    const QString detail = index.data(SidebarModel::RunDetailRole).toString();
    // A detail takes precedence over the clock: a row that has both shows just the detail.
    if (detail.isEmpty() && index.data(SidebarModel::HasTriggersRole).toBool()) {
        paintWithClock(painter, opt, index);
    } else if (detail.isEmpty()) {
        QStyledItemDelegate::paint(painter, opt, index);
    } else {
        paintWithDetail(painter, opt, index, detail);
    }
    if (outlined) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(opt.palette.color(QPalette::Highlight), 1.5));
        painter->setBrush(Qt::NoBrush);
        // The pen is centred on the path, so the inset keeps its full width inside the row.
        painter->drawRoundedRect(QRectF(opt.rect).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
        painter->restore();
    }
}

SidebarItemDelegate::DetailTexts SidebarItemDelegate::fitDetail(const QFontMetrics& metrics,
                                                                const QString& name,
                                                                const QString& detail, int width) {
    DetailTexts shown;
    // The name is what tells the rows of different scripts apart: it keeps its room.
    shown.name = metrics.elidedText(name, Qt::ElideRight, std::max(0, width));
    // With a width of 100, a name of 60 and a gap of 8, the detail gets 32. A name that fills the
    // row leaves a negative rest, and the detail stays empty.
    const int left = width - metrics.horizontalAdvance(shown.name) - gapWidth(metrics);
    const QString detailText = metrics.elidedText(detail, Qt::ElideRight, std::max(0, left));
    // A cut detail must still have at least five characters, its ellipsis included; one that fits
    // whole is shown at any length.
    if (detailText == detail || detailText.size() > shortestDetailCharacters) {
        shown.detail = left > 0 ? detailText : QString();
    }
    return shown;
}

void SidebarItemDelegate::paintWithDetail(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index, const QString& detail) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Kept before the text is cleared; with the text left in, the style would draw the name as
    // well.
    const QString name = opt.text;
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    // Background, selection and icon as usual; the texts are drawn here.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    const QRect textRect =
        style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).adjusted(2, 0, -2, 0);
    const QFontMetrics metrics(opt.font);
    const DetailTexts shown = fitDetail(metrics, name, detail, textRect.width());
    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    const QPalette::ColorGroup group =
        opt.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    QColor text = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(text);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown.name);
    text.setAlphaF(0.6);
    painter->setPen(text);
    if (!shown.detail.isEmpty()) {
        QRect detailRect = textRect;
        // Starts after the name as shown, not as given, so a shortened name is followed directly
        // by the gap.
        detailRect.setLeft(textRect.left() + metrics.horizontalAdvance(shown.name) +
                           gapWidth(metrics));
        painter->drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter, shown.detail);
    }
    painter->restore();
}

void SidebarItemDelegate::paintWithClock(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    // A row of 20 gives the smaller of 12 and 14, so the face is 12 across; rows lower than 18
    // shrink it.
    const int size = qMin(12, opt.rect.height() - 6);
    const QFontMetrics metrics(opt.font);
    // The name gives up the face and 10 pixels around it, 22 in all at full size; qMax keeps the
    // width from going negative in a narrow sidebar.
    opt.text =
        metrics.elidedText(opt.text, opt.textElideMode, qMax(0, textRect.width() - size - 10));
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    QColor colour = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    colour.setAlphaF(0.7);
    // The face ends 6.5 pixels before the row's right edge and is centred in its height.
    const QRectF face(opt.rect.right() - size - 6.5, opt.rect.center().y() - size / 2.0 + 0.5, size,
                      size);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colour, 1.3));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(face);
    const QPointF centre = face.center();
    // The hands at three o'clock.
    painter->drawLine(centre, centre + QPointF(0, -size * 0.32));
    painter->drawLine(centre, centre + QPointF(size * 0.26, 0));
    painter->restore();
}
