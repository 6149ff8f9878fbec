// A template icon reads and parses its SVG once: later paints (and its clones) only draw, in
// the palette's colour of the moment.
#include "TemplateIconEngine.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

int paintedPixels(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return count;
}

} // namespace

class TestTemplateIcon : public QObject {
    Q_OBJECT
private slots:
    void theFileIsReadOnce() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("square.svg");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                   "<rect x=\"2\" y=\"2\" width=\"12\" height=\"12\" fill=\"#000\"/></svg>");
        file.close();
        TemplateIconEngine engine(path);
        QVERIFY(!engine.isNull());
        const int first = paintedPixels(engine.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off));
        QVERIFY(first > 100);
        // Gone from the disk: what was parsed is drawn all the same, by the engine and a clone.
        QVERIFY(QFile::remove(path));
        QCOMPARE(paintedPixels(engine.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off)), first);
        std::unique_ptr<QIconEngine> copy(engine.clone());
        QVERIFY(!copy->isNull());
        QCOMPARE(paintedPixels(copy->pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off)), first);
    }
};

QTEST_MAIN(TestTemplateIcon)
#include "tst_templateicon.moc"
