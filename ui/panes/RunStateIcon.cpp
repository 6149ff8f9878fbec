/*
 * Paints the run state icons as vectors through a QIconEngine, so that a size asked for is drawn
 * afresh rather than scaled from a stored picture. The static functions wrap an engine holding a
 * state and an unknown-end flag in a QIcon; its `paint` then picks `draw` or `drawUnknown`. Both
 * work in a 16 by 16 grid centred in the target, and both take their colours from RunStateIcon.
 */
#include "RunStateIcon.h"

#include "RunningScript.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Draws the icon in a 16 by 16 grid scaled to the rectangle.
void draw(QPainter& painter, const QRect& rect, RunOutcome::State state) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The largest square that fits, centred: for 32 by 24 the side is 24, the offset 4 across and
    // 0 down, and the scale 1.5, which makes the disc 21 pixels wide. Translating before scaling
    // keeps the offset in the rectangle's own units.
    const int side = qMin(rect.width(), rect.height());
    painter.translate(rect.x() + (rect.width() - side) / 2.0,
                      rect.y() + (rect.height() - side) / 2.0);
    painter.scale(side / 16.0, side / 16.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(RunStateIcon::colour(state));
    painter.drawEllipse(QRectF(1, 1, 14, 14));

    // The width is in grid units and grows with the icon: 1.8 at 16 pixels, 3.6 at 32.
    QPen mark(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (state) {
    case RunOutcome::State::running: {
        QPainterPath triangle;
        triangle.moveTo(6.2, 4.6);
        triangle.lineTo(11.4, 8);
        triangle.lineTo(6.2, 11.4);
        triangle.closeSubpath();
        painter.setBrush(Qt::white);
        painter.drawPath(triangle);
        break;
    }
    // These states share the square, centred on (8, 8); only the disc's colour separates them, and
    // killed and timed out look the same.
    case RunOutcome::State::stopping:
    case RunOutcome::State::stopped:
    case RunOutcome::State::killed:
    case RunOutcome::State::timedOut:
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(5.5, 5.5, 5, 5));
        break;
    case RunOutcome::State::succeeded:
        painter.setPen(mark);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(
            QPolygonF({QPointF(4.8, 8.3), QPointF(7.1, 10.6), QPointF(11.3, 5.6)}));
        break;
    case RunOutcome::State::failed:
    case RunOutcome::State::notStarted:
        painter.setPen(mark);
        painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        break;
    }
    painter.restore();
}

// A run whose end nobody saw: a hollow grey ring with a question mark, told apart from the
// filled square of a run that was stopped.
void drawUnknown(QPainter& painter, const QRect& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(rect.width(), rect.height());
    painter.translate(rect.x() + (rect.width() - side) / 2.0,
                      rect.y() + (rect.height() - side) / 2.0);
    painter.scale(side / 16.0, side / 16.0);
    const QColor grey = RunStateIcon::unknownColour();
    painter.setPen(QPen(grey, 1.6));
    painter.setBrush(Qt::NoBrush);
    // The pen reaches 0.8 to either side of the outline, so the ring spans 1 to 15, just as the
    // filled discs do.
    painter.drawEllipse(QRectF(1.8, 1.8, 12.4, 12.4));
    QPainterPath mark;
    mark.moveTo(6.1, 6.4);
    mark.cubicTo(6.1, 4.2, 9.9, 4.2, 9.9, 6.4);
    mark.cubicTo(9.9, 7.9, 8.0, 8.0, 8.0, 9.6);
    // The brush is still off here, so the curve is stroked as a hook and not filled; the dot below
    // it needs the opposite, a brush and no pen.
    painter.setPen(QPen(grey, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(mark);
    painter.setPen(Qt::NoPen);
    painter.setBrush(grey);
    painter.drawEllipse(QRectF(7.1, 10.9, 1.8, 1.8));
    painter.restore();
}

// Sharp at every size and scale, and nothing to keep beyond the state.
class RunStateIconEngine : public QIconEngine {
public:
    explicit RunStateIconEngine(RunOutcome::State state, bool unknownEnd = false)
        : state(state), unknown(unknownEnd) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Disabled icons are drawn at half opacity; the other modes look like the normal one.
        if (mode == QIcon::Disabled) {
            painter->setOpacity(0.5);
        }
        if (unknown) {
            drawUnknown(*painter, rect);
        } else {
            draw(*painter, rect, state);
        }
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State iconState) override {
        QPixmap image(size);
        // A new QPixmap has undefined contents, and the area around the disc is never painted.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, iconState);
        return image;
    }
    // The caller owns the copy. State and flag are all an engine holds, so the two draw alike.
    QIconEngine* clone() const override { return new RunStateIconEngine(state, unknown); }
    QString key() const override { return QStringLiteral("RunStateIconEngine"); }

private:
    const RunOutcome::State state;
    const bool unknown;
};

} // namespace

QColor RunStateIcon::colour(RunOutcome::State state) {
    switch (state) {
    case RunOutcome::State::running:
        return QColor(0x35, 0x84, 0xe4);
    case RunOutcome::State::stopping:
        return QColor(0x86, 0x8e, 0x96);
    case RunOutcome::State::stopped:
        return QColor(0x5e, 0x5c, 0x64);
    case RunOutcome::State::killed:
    case RunOutcome::State::timedOut:
        return QColor(0xc6, 0x46, 0x00);
    case RunOutcome::State::succeeded:
        return QColor(0x26, 0xa2, 0x69);
    case RunOutcome::State::failed:
    case RunOutcome::State::notStarted:
        return QColor(0xe0, 0x1b, 0x24);
    }
    // Reached only by a value outside the enum; the colour is then invalid.
    return {};
}

QIcon RunStateIcon::forState(RunOutcome::State state) {
    // The icon owns its engine.
    return QIcon(new RunStateIconEngine(state));
}

QColor RunStateIcon::unknownColour() {
    // The same grey as `stopping`: here the ring and question mark tell the icons apart, not the
    // colour.
    return QColor(0x86, 0x8e, 0x96);
}

QIcon RunStateIcon::forUnknownEnd() {
    // The state given here is never drawn, because `paint` looks at the flag first.
    return QIcon(new RunStateIconEngine(RunOutcome::State::stopped, true));
}

QIcon RunStateIcon::of(const RunningScript& running) {
    // The icon keeps the state of this moment; when the run moves on, a new icon has to be asked
    // for.
    return forState(RunOutcome::of(running).state());
}
