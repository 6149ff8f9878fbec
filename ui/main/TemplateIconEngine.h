#pragma once

#include <QIconEngine>
#include <QString>
#include <memory>

class QSvgRenderer;

// A monochrome symbol drawn from one of our SVG files in the palette's text colour of the
// moment, as the desktop tints its own symbolic icons: it stays legible under a dark theme and
// looks disabled when its item is.
class TemplateIconEngine : public QIconEngine {
public:
    explicit TemplateIconEngine(QString svgFile);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override { return QStringLiteral("TemplateIconEngine"); }
    bool isNull() override;

private:
    // The file parsed at the first use, and shared with the clones: a paint only draws.
    QSvgRenderer& renderer();

    QString file;
    std::shared_ptr<QSvgRenderer> parsed;
};
