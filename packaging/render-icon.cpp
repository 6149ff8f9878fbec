// Renders the application's SVG icon into a square PNG of the given size, for the icon theme's
// fixed-size folders. Runs at build time on Qt's offscreen platform.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ICON.svg OUT.png SIZE\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    bool ok = false;
    const int size = QString::fromLocal8Bit(argv[3]).toInt(&ok);
    if (!ok || size < 1 || size > 4096) {
        std::fprintf(stderr, "render-icon: bad size %s\n", argv[3]);
        return 2;
    }
    QSvgRenderer renderer(input);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Keep the drawing's aspect ratio and centre it in the square.
        QSizeF drawing = renderer.viewBoxF().size();
        if (drawing.isEmpty()) {
            drawing = renderer.defaultSize();
        }
        drawing.scale(size, size, Qt::KeepAspectRatio);
        const QRectF target((size - drawing.width()) / 2.0, (size - drawing.height()) / 2.0,
                            drawing.width(), drawing.height());
        renderer.render(&painter, target);
    }
    if (!image.save(output, "PNG")) {
        std::fprintf(stderr, "render-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
