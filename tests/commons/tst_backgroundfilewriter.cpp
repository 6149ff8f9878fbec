/*
 * Runs BackgroundFileWriter against real files in temporary folders: a test queues contents with
 * write(), which the writer saves on a thread of its own, then calls waitUntilWritten() before it
 * looks at the files. The constructor takes a failure callback, a preparation step run before a
 * file is written, and a retry interval. Gate plugs into the preparation step to hold the writer
 * still while more writes queue up. Failed writes are also listed in SaveFailures::shared(), which
 * the whole process shares, so a test that causes one ends only when that list is empty or its
 * writer is gone.
 */
#include "BackgroundFileWriter.h"
#include "FileIO.h"
#include "SaveFailures.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace {

// A file that can't be read gives a marker text instead of empty bytes, so a failed comparison
// tells a missing file from an empty one.
QByteArray contents(const QString& path) {
    return FileIO::readWholeFile(path).value_or(QByteArray("<missing>"));
}

// Holds the writer's thread in its preparation step until released, so that the test knows
// which writes are still waiting.
class Gate {
public:
    // Runs on the writer's thread. The path is recorded and announced before the wait, so
    // waitForEntries() can return while the write is still held. Once release() has set open,
    // later calls pass straight through, because it is never set back. Returning true lets the
    // write go ahead.
    bool pass(const QString& path) {
        {
            std::lock_guard lock(mutex);
            entered.push_back(path);
        }
        arrived.notify_all();
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
        return true;
    }
    // Blocks the test until the writer has begun at least count writes. There is no timeout, so
    // the count must be one the writer can reach while the gate is shut: 1 as long as release()
    // has not been called, since the first entry holds the thread.
    void waitForEntries(std::size_t count) {
        std::unique_lock lock(mutex);
        arrived.wait(lock, [&] { return entered.size() >= count; });
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    QStringList entries() {
        std::lock_guard lock(mutex);
        return QStringList(entered.begin(), entered.end());
    }

private:
    // Guards entered and open, which the test's thread and the writer's thread both use.
    std::mutex mutex;
    std::condition_variable arrived;
    std::condition_variable opened;
    std::vector<QString> entered;
    bool open = false;
};

} // namespace

class TestBackgroundFileWriter : public QObject {
    Q_OBJECT
private slots:
    void writesWaitingForTheSameFileAreGathered() {
        QTemporaryDir dir;
        const QString file = dir.filePath("library.json");
        Gate gate;
        // The gate is declared before the writer, so it is destroyed after it: the writer may
        // still call pass() while it finishes.
        BackgroundFileWriter writer({}, [&](const QString& path) { return gate.pass(path); });
        writer.write(file, QByteArray("first"));
        gate.waitForEntries(1); // the first write is under way
        // These fifty calls all come while "first" is held in the gate, so each replaces the
        // contents waiting before it: "edit 0" gives way to "edit 1", and so on up to "edit 49".
        for (int i = 0; i < 50; ++i) {
            writer.write(file, QByteArray("edit ") + QByteArray::number(i));
        }
        gate.release();
        writer.waitUntilWritten();
        // The first, then only the newest of the fifty that waited meanwhile.
        QCOMPARE(writer.completedWrites(), std::uint64_t(2));
        QCOMPARE(contents(file), QByteArray("edit 49"));
        // The preparation step runs once for each write that really happens, not for each call of
        // write(): two entries for 51 calls.
        QCOMPARE(gate.entries(), (QStringList{file, file}));
    }

    void writesKeepTheirOrderAcrossFiles() {
        QTemporaryDir dir;
        const QString a = dir.filePath("a"), b = dir.filePath("b");
        Gate gate;
        BackgroundFileWriter writer({}, [&](const QString& path) { return gate.pass(path); });
        writer.write(a, QByteArray("a1"));
        gate.waitForEntries(1);
        // While a1 is held, the queue becomes b1, then a2. The write of a1 has already started, so
        // a2 can't join it and needs a place of its own behind b1.
        writer.write(b, QByteArray("b1"));
        writer.write(a, QByteArray("a2"));
        writer.write(a, QByteArray("a3")); // joins a2, which waits last
        gate.release();
        writer.waitUntilWritten();
        // Three writes for four calls: a1, b1, then a3 in the place a2 had.
        QCOMPARE(gate.entries(), (QStringList{a, b, a}));
        QCOMPARE(contents(a), QByteArray("a3"));
        QCOMPARE(contents(b), QByteArray("b1"));
    }

    void contentsAreMadeOnTheWritersThread() {
        QTemporaryDir dir;
        const QString file = dir.filePath("made");
        BackgroundFileWriter writer({});
        std::thread::id madeOn;
        // This form of write() takes a function that makes the contents, so costly work can stay
        // off the caller's thread. madeOn may be read only after waitUntilWritten(), when the
        // function has run.
        writer.write(file, [&madeOn] {
            madeOn = std::this_thread::get_id();
            return QByteArray("[]");
        });
        writer.waitUntilWritten();
        QCOMPARE(contents(file), QByteArray("[]"));
        // A default-made id stands for no thread, so this shows that the function ran at all; the
        // next check shows that it ran elsewhere.
        QVERIFY(madeOn != std::thread::id());
        QVERIFY(madeOn != std::this_thread::get_id());
    }

    void aFailureIsReportedAndTheNextWriteStillHappens() {
        QTemporaryDir dir;
        const QString missing = dir.filePath("no/such/folder/file");
        const QString good = dir.filePath("good");
        std::mutex mutex;
        QStringList failures;
        BackgroundFileWriter writer([&](const QString& path, const AppError& error) {
            std::lock_guard lock(mutex);
            failures << path + ": " + error.description;
        });
        writer.write(missing, QByteArray("x"));
        writer.write(good, QByteArray("y"));
        writer.waitUntilWritten();
        QCOMPARE(failures, QStringList{missing + ": The file \"file\" couldn't be saved."});
        QCOMPARE(contents(good), QByteArray("y"));
        // Attempts are counted, not successes: the failed write and the good one make two.
        QCOMPARE(writer.completedWrites(), std::uint64_t(2));
    }

    void aRefusedPreparationLeavesTheFile() {
        QTemporaryDir dir;
        const QString file = dir.filePath("kept");
        // writeFileAtomically() returns an error or nothing, so "not" means that it worked.
        QVERIFY(!FileIO::writeFileAtomically(file, "old"));
        // A preparation step that returns false cancels the write, and the contents on disk stay
        // as they were.
        BackgroundFileWriter writer({}, [](const QString&) { return false; });
        writer.write(file, QByteArray("new"));
        writer.waitUntilWritten();
        QCOMPARE(contents(file), QByteArray("old"));
    }

    void theEndWritesWhatWaits() {
        QTemporaryDir dir;
        const QString file = dir.filePath("last");
        {
            // The order of these three matters, as they are destroyed in reverse. The writer goes
            // first and must write "two" while the gate may still be shut. The opener's future
            // then waits for its task, and the gate, which both use, goes last. With the opener
            // declared after the writer, its wait would end before the writer's end began, and the
            // case would not be tested.
            Gate gate;
            std::future<void> opener;
            BackgroundFileWriter writer({}, [&](const QString& path) { return gate.pass(path); });
            writer.write(file, QByteArray("one"));
            gate.waitForEntries(1);
            writer.write(file, QByteArray("two"));
            // The gate opens from elsewhere, most likely once the writer's end has begun (the
            // pause only makes that likely; the result must be the same either way).
            opener = std::async(std::launch::async, [&gate] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                gate.release();
            });
        }
        QCOMPARE(contents(file), QByteArray("two"));
    }

    void aFailedWriteIsKeptToldAndTriedAgain_data();
    void aFailedWriteIsKeptToldAndTriedAgain();
    void newerContentsReplaceTheOnesThatFailed();
    void aWriterThatGoesTakesItsFailuresAlong();
    void oldLeftoverTemporariesGoBeforeTheFirstWrite();
};

void TestBackgroundFileWriter::aFailedWriteIsKeptToldAndTriedAgain_data() {
    QTest::addColumn<bool>("byItself"); // tried again after the interval, or by retryFailed()
    QTest::newRow("by itself") << true;
    QTest::newRow("on Try Again") << false;
}

void TestBackgroundFileWriter::aFailedWriteIsKeptToldAndTriedAgain() {
    QFETCH(bool, byItself);
    QTemporaryDir dir;
    const QString folder = dir.filePath("folder");
    const QString file = folder + "/kept.json";
    std::atomic<int> reports{0};
    QSignalSpy changed(&SaveFailures::shared(), &SaveFailures::changed);
    // 100 ms lets the writer try again by itself within the test; 3600 * 1000 ms is an hour, so in
    // the other row only the explicit retry can save the file.
    BackgroundFileWriter writer([&](const QString&, const AppError&) { ++reports; }, {},
                                std::chrono::milliseconds(byItself ? 100 : 3600 * 1000));
    // The folder is not there yet: the write fails, and its contents stay with the writer.
    writer.write(file, QByteArray("unsaved"));
    writer.waitUntilWritten();
    QCOMPARE(writer.failedFiles(), QStringList{file});
    QCOMPARE(SaveFailures::shared().failures(),
             (QList<SaveFailures::Failure>{{file, "No such file or directory"}}));
    QTRY_VERIFY(changed.count() >= 1);
    // Repeated attempts raise completedWrites() as well: from the first failure to four takes
    // three more tries at 100 ms, yet the callback's count below must still be 1.
    if (byItself) {
        // Failing again and again is told once.
        QTRY_VERIFY(writer.completedWrites() >= 4);
    }
    QCOMPARE(reports.load(), 1);
    QVERIFY(QDir().mkpath(folder));
    if (!byItself) {
        // The retry goes through the shared list, which knows the file only by its path and has to
        // reach the writer that keeps the contents.
        SaveFailures::shared().retry(file);
    }
    // Nothing is written again by the test: the bytes come from what the writer kept. The attempt
    // happens on its thread, hence the polling.
    QTRY_COMPARE(contents(file), QByteArray("unsaved"));
    QTRY_VERIFY(SaveFailures::shared().isEmpty());
    QVERIFY(writer.failedFiles().isEmpty());
}

void TestBackgroundFileWriter::newerContentsReplaceTheOnesThatFailed() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("folder");
    const QString file = folder + "/kept.json";
    // The interval of an hour keeps a timed retry from saving "old" once the folder exists.
    BackgroundFileWriter writer({}, {}, std::chrono::milliseconds(3600 * 1000));
    writer.write(file, QByteArray("old"));
    writer.waitUntilWritten();
    QCOMPARE(writer.failedFiles(), QStringList{file});
    QVERIFY(QDir().mkpath(folder));
    writer.write(file, QByteArray("new"));
    // Called after the newer write on purpose: the kept "old" must not come back and overwrite
    // "new", whichever of the two requests the writer serves first.
    writer.retryFailed();
    writer.waitUntilWritten();
    QCOMPARE(contents(file), QByteArray("new"));
    QVERIFY(writer.failedFiles().isEmpty());
    QVERIFY(SaveFailures::shared().isEmpty());
}

// A failure is listed only as long as the writer that could retry it exists. An entry left behind
// would offer a retry nobody can carry out, and would upset later tests in this process.
void TestBackgroundFileWriter::aWriterThatGoesTakesItsFailuresAlong() {
    QTemporaryDir dir;
    {
        BackgroundFileWriter writer({});
        writer.write(dir.filePath("no/such/file"), QByteArray("x"));
        writer.waitUntilWritten();
        QCOMPARE(SaveFailures::shared().failures().size(), 1);
    }
    QVERIFY(SaveFailures::shared().isEmpty());
}

void TestBackgroundFileWriter::oldLeftoverTemporariesGoBeforeTheFirstWrite() {
    QTemporaryDir dir;
    const QString file = dir.filePath("Options.json");
    // Makes a cut-off temporary file of a given age. The flush must come before the time is set,
    // since buffered bytes written at closing would make the file look new again.
    const auto leftover = [&](const QString& name, int ageSeconds) {
        QFile temporary(dir.filePath(name));
        QVERIFY(temporary.open(QIODevice::WriteOnly));
        temporary.write("{\"cut");
        QVERIFY(temporary.flush());
        QVERIFY(temporary.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                      QFileDevice::FileModificationTime));
    };
    leftover(".Options.json.k2j4h5", 3600);
    leftover(".Options.json.a9", 5); // young: maybe another process's write in progress
    leftover(".Other.json.k2j4h5", 3600);
    BackgroundFileWriter writer({});
    writer.write(file, QByteArray("{}"));
    writer.waitUntilWritten();
    // Only the hour-old temporary of Options.json itself has gone; the one aged 5 seconds and the
    // one belonging to Other.json stay. Hidden is needed to list names that begin with a dot.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{".Options.json.a9", ".Other.json.k2j4h5", "Options.json"}));
}

QTEST_GUILESS_MAIN(TestBackgroundFileWriter)
#include "tst_backgroundfilewriter.moc"
