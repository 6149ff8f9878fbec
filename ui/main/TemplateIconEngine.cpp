#include "TemplateIconEngine.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>

TemplateIconEngine::TemplateIconEngine(QString svgFile) : file(std::move(svgFile)) {}

QSvgRenderer& TemplateIconEngine::renderer() {
    if (!parsed) {
        parsed = std::make_shared<QSvgRenderer>(file);
    }
    return *parsed;
}

QPixmap TemplateIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State,
                                         qreal scale) {
    const qreal ratio = scale > 0 ? scale : 1.0;
    QPixmap out(size * ratio);
    out.fill(Qt::transparent);
    out.setDevicePixelRatio(ratio);
    QSvgRenderer& svg = renderer();
    if (!svg.isValid() || size.isEmpty()) {
        return out;
    }
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    // The symbol keeps its proportions, centred in the square asked for.
    QSizeF drawn = svg.defaultSize();
    drawn.scale(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target(
        QPointF((size.width() - drawn.width()) / 2.0, (size.height() - drawn.height()) / 2.0),
        drawn);
    svg.render(&painter, target);
    // The shape's own colours give way to the palette's.
    const QPalette palette = QGuiApplication::palette();
    const QPalette::ColorGroup group =
        mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
    const QPalette::ColorRole role =
        mode == QIcon::Selected ? QPalette::HighlightedText : QPalette::ButtonText;
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), palette.color(group, role));
    return out;
}

QPixmap TemplateIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1.0);
}

void TemplateIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                               QIcon::State state) {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, ratio));
}

QSize TemplateIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
    return size;
}

QIconEngine* TemplateIconEngine::clone() const {
    auto* copy = new TemplateIconEngine(file);
    copy->parsed = parsed;
    return copy;
}

bool TemplateIconEngine::isNull() {
    return !renderer().isValid();
}
