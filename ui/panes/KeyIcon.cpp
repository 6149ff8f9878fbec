/*
 * Paints a key into pixmaps of 16 and 32 pixels and returns both in one icon; the colour is fixed
 * when it is created.
 */
#include "KeyIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

QIcon KeyIcon::create(const QPalette& palette) {
    QIcon icon;
    for (const int side : {16, 32}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The coordinates below are for a side of 16; at 32 the factor 2 also widens the pen from
        // 1.6 to 3.2.
        painter.scale(side / 16.0, side / 16.0);
        QPen pen(palette.color(QPalette::Text), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The bow, then the shaft with two teeth.
        painter.drawEllipse(QPointF(4.8, 8), 3, 3);
        painter.drawLine(QPointF(7.8, 8), QPointF(14.5, 8));
        painter.drawLine(QPointF(12.5, 8), QPointF(12.5, 11));
        painter.drawLine(QPointF(10.2, 8), QPointF(10.2, 10.5));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
