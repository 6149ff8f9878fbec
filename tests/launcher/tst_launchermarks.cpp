/*
 * Tests the marking of matched letters at both ends: the positions the model reports for a query,
 * and the pixels the delegate paints from them. The painting goes straight into an image, so no
 * window is shown. The same model serves both halves, and each drawing leaves its own query set on
 * it.
 */
#include "QuickLauncherItemDelegate.h"
#include "QuickLauncherModel.h"
#include "RunStatistics.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QtTest>

// The launcher's rows mark the letters the query matched: the model tells which, the delegate
// draws them in the highlight colour (underlined) on rows that are not selected.
class TestLauncherMarks : public QObject {
    Q_OBJECT

    // Pixels of exactly this colour in a row drawn for the query.
    static int markedPixels(QuickLauncherModel& model, const QString& query, const QColor& mark) {
        model.setQuery(query);
        QListView view;
        QPalette palette = view.palette();
        palette.setColor(QPalette::Highlight, mark);
        // Set before initFrom() below, which copies the view's palette into the option; set later,
        // the mark colour would not reach it.
        view.setPalette(palette);
        view.resize(400, 60);
        QuickLauncherItemDelegate delegate;
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = QRect(0, 0, 400, 28);
        option.widget = &view;
        option.state &= ~QStyle::State_Selected;
        QImage image(400, 28, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0));
        painter.end();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Only an exact match counts: edge pixels blended with the white background are
                // left out.
                count += image.pixelColor(x, y) == mark ? 1 : 0;
            }
        }
        return count;
    }

private slots:
    void matchedLettersAreMarked() {
        TestEnvironment environment;
        RunStatistics statistics(environment.path("RunStatistics.json"));
        QuickLauncherModel model(statistics, {});
        model.setLibrary({Script::create("Backup home", "#!/bin/sh\n", false),
                          Script::create("Weather", "#!/bin/sh\n", false)});
        // Case is ignored: B is at 0 and h at 7, after "Backup" and the space.
        model.setQuery("bh");
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0).data(QuickLauncherModel::matchedLettersRole).value<QList<int>>(),
                 (QList<int>{0, 7}));
        // The words match out of order, yet the positions come back ascending: "back" at 0 to 3,
        // "home" at 7 to 10.
        model.setQuery("home back");
        QCOMPARE(model.index(0).data(QuickLauncherModel::matchedLettersRole).value<QList<int>>(),
                 (QList<int>{0, 1, 2, 3, 7, 8, 9, 10}));

        const QColor mark(255, 0, 255);
        QVERIFY(markedPixels(model, "back", mark) > 0);
        // The counter-check: without a query nothing else in the row may use the colour.
        QCOMPARE(markedPixels(model, "", mark), 0);
    }
};

QTEST_MAIN(TestLauncherMarks)
#include "tst_launchermarks.moc"
