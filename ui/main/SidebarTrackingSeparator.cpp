/*
 * Stretches a toolbar widget from its own left edge to the right edge of a tracked widget and
 * draws a line there. updateWidth() works out the width; it runs when the tracked widget is
 * resized, moved, shown or hidden, seen through an event filter, and when the separator itself
 * moves.
 */
#include "SidebarTrackingSeparator.h"

#include <QEvent>
#include <QPainter>

SidebarTrackingSeparator::SidebarTrackingSeparator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sidebarTrackingSeparator"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setFixedWidth(1);
}

void SidebarTrackingSeparator::setTrackedWidget(QWidget* sidebar) {
    if (tracked) {
        tracked->removeEventFilter(this);
    }
    tracked = sidebar;
    if (tracked) {
        tracked->installEventFilter(this);
    }
    updateWidth();
}

bool SidebarTrackingSeparator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tracked) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
            updateWidth();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarTrackingSeparator::updateWidth() {
    QWidget* top = window();
    int edge = 0;
    if (tracked && tracked->isVisibleTo(top)) {
        edge = tracked->mapTo(top, QPoint(tracked->width(), 0)).x();
    }
    const int left = mapTo(top, QPoint(0, 0)).x();
    // Both edges are in window coordinates: a sidebar ending at 240 and a separator starting at 90
    // give 150. A hidden or missing sidebar leaves `edge` at 0, so the width falls to 1.
    const int width = std::max(1, edge - left);
    if (width != this->width()) {
        setFixedWidth(width);
    }
}

void SidebarTrackingSeparator::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The toolbar placed it anew: the width depends on where it starts.
    updateWidth();
}

void SidebarTrackingSeparator::paintEvent(QPaintEvent*) {
    if (width() <= 1) {
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(width() - 1, 4, width() - 1, height() - 5);
}
