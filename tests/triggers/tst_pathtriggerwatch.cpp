// A path trigger's watch, against real folders and renames: the watched folder renamed away and
// another made or renamed into its place, a folder above it renamed, and changes that keep
// coming told no later than the longest gathering after the first.
#include "PathTriggerWatch.h"
#include "WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write("x\n") == 2;
}

// Lets the watch see what happened, and no more than that.
void settle(int ms = 400) {
    QTest::qWait(ms);
}

} // namespace

class TestPathTriggerWatch : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString at(const QString& name) const { return dir.filePath(name); }

private slots:
    void init() { QVERIFY(dir.isValid()); }

    void renamedAwayThenMadeAgain() {
        QVERIFY(QDir().mkpath(at("a/watched")));
        PathTriggerWatch watch(at("a/watched"), 100, 2000);
        QSignalSpy changes(&watch, &PathTriggerWatch::changed);
        QVERIFY(QDir().rename(at("a/watched"), at("a/watched.old")));
        QVERIFY(changes.wait(3000)); // gone is a change
        QCOMPARE(changes.takeFirst().at(0).toString(), at("a/watched"));
        QVERIFY(QDir().mkpath(at("a/watched")));
        QVERIFY(changes.wait(3000)); // made again
        changes.clear();
        QVERIFY(touch(at("a/watched/a.txt")));
        QVERIFY(changes.wait(3000));
        QCOMPARE(changes.takeFirst().at(0).toString(), at("a/watched"));
        // What goes on in the folder that moved away is not the path's.
        QVERIFY(touch(at("a/watched.old/b.txt")));
        settle();
        QCOMPARE(changes.size(), 0);
        QVERIFY(watch.watchedPaths().contains(at("a/watched")));
    }

    void replacedByARename() {
        QVERIFY(QDir().mkpath(at("b/watched")));
        QVERIFY(touch(at("b/watched/old.txt")));
        QVERIFY(QDir().mkpath(at("b/staging")));
        QVERIFY(touch(at("b/staging/new.txt")));
        PathTriggerWatch watch(at("b/watched"), 100, 2000);
        QSignalSpy changes(&watch, &PathTriggerWatch::changed);
        // The folder swapped for another at once, as tools that write a whole folder do.
        QVERIFY(QDir().rename(at("b/watched"), at("b/watched.old")));
        QVERIFY(QDir().rename(at("b/staging"), at("b/watched")));
        QVERIFY(changes.wait(3000));
        settle();
        changes.clear();
        QVERIFY(touch(at("b/watched.old/ignored.txt")));
        settle();
        QCOMPARE(changes.size(), 0);
        QVERIFY(touch(at("b/watched/more.txt")));
        QVERIFY(changes.wait(3000)); // the folder now at the path is the one watched
        QCOMPARE(changes.takeFirst().at(0).toString(), at("b/watched"));
    }

    void parentRenamed() {
        QVERIFY(QDir().mkpath(at("c/parent/watched")));
        PathTriggerWatch watch(at("c/parent/watched"), 100, 2000);
        QSignalSpy changes(&watch, &PathTriggerWatch::changed);
        QVERIFY(QDir().rename(at("c/parent"), at("c/parent.old")));
        QVERIFY(changes.wait(3000));
        QVERIFY(QDir().mkpath(at("c/parent/watched")));
        QVERIFY(
            waitUntil([&] { return watch.watchedPaths().contains(at("c/parent/watched")); }, 3000));
        settle();
        changes.clear();
        QVERIFY(touch(at("c/parent.old/watched/old.txt")));
        settle();
        QCOMPARE(changes.size(), 0);
        QVERIFY(touch(at("c/parent/watched/new.txt")));
        QVERIFY(changes.wait(3000));
    }

    void otherChangesAboveAreNotThePaths() {
        QVERIFY(QDir().mkpath(at("d/watched")));
        PathTriggerWatch watch(at("d/watched"), 100, 2000);
        QSignalSpy changes(&watch, &PathTriggerWatch::changed);
        QVERIFY(touch(at("d/sibling.txt")));
        QVERIFY(QDir().mkpath(at("d/other")));
        settle();
        QCOMPARE(changes.size(), 0);
    }

    // A new file every 100 ms for 2.5 s, gathered for 300 ms after the last change but at most
    // 1 s after the first: told while the changes still come, not only after they stop.
    void gatheringIsBounded() {
        QVERIFY(QDir().mkpath(at("e/watched")));
        PathTriggerWatch watch(at("e/watched"), 300, 1000);
        QSignalSpy changes(&watch, &PathTriggerWatch::changed);
        QElapsedTimer clock;
        clock.start();
        int made = 0;
        qint64 firstTold = -1;
        while (clock.elapsed() < 2500) {
            QVERIFY(touch(at("e/watched/f%1").arg(made++)));
            QTest::qWait(100);
            if (firstTold < 0 && !changes.isEmpty()) {
                firstTold = clock.elapsed();
            }
        }
        QVERIFY2(firstTold >= 0, "nothing told while the changes kept coming");
        QVERIFY2(changes.size() >= 2, qPrintable(QString::number(changes.size())));
        // And once they stop, the rest is told after the quiet moment.
        const qsizetype before = changes.size();
        QVERIFY(changes.wait(2000));
        QCOMPARE(changes.size(), before + 1);
        settle(600);
        QCOMPARE(changes.size(), before + 1);
    }
};

QTEST_GUILESS_MAIN(TestPathTriggerWatch)
#include "tst_pathtriggerwatch.moc"
