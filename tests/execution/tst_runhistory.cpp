/*
 * Runs real shell scripts through an executor with a run history attached, or writes records
 * directly with the record writer, then reads the history folder back to check what is on disk.
 * Each test starts from a fresh temporary home in which the history folder does not exist yet.
 * Tests that go through Recorder get a run's id back after the history's writer has caught up, so
 * the folder can be read at once. Tests that use the writer by itself call prepare() on a store
 * first, so that the folder is there to write into. layout() and joined() turn a record's pieces
 * into bytes that can be compared whole.
 */
#include "RunHistory.h"
#include "RunHistoryStore.h"
#include "RunRecordWriter.h"
#include "ScriptExecutorManager.h"
#include "UniqueFd.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky, so a
// regular file's 0100600 comes back as 0600. A path that cannot be examined gives 0, which fails a
// comparison with a real mode instead of passing for one. Links are followed, so for a link this
// is the mode of its target.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Gaps leave no trace here: text from the two sides of a gap, or from the two sides of a piece of
// the other stream, comes out adjoining. Compare with layout() where order or gaps matter.
QByteArray joined(const RunRecord& record, char tag) {
    QByteArray bytes;
    for (const RunRecord::Piece& piece : record.pieces) {
        if (piece.tag == tag) {
            bytes += piece.bytes;
        }
    }
    return bytes;
}

// The record as "o:text|e:text|x:N|...", neighbouring pieces of one stream merged.
QByteArray layout(const RunRecord& record) {
    QList<QByteArray> parts;
    // Zero stands for "nothing to merge with". Both kinds of gap mark set it again, so output
    // after a gap starts a part of its own. Without that, text on the two sides of a gap would be
    // appended to the mark itself.
    char last = 0;
    for (const RunRecord::Piece& piece : record.pieces) {
        if (piece.tag == RunRecord::omittedTag) {
            parts.append("x:" + QByteArray::number(piece.omitted));
            last = 0;
        } else if (piece.tag == RunRecord::droppedTag) {
            // The stream's letter comes before the count, so 50 bytes dropped from standard error
            // read "d:e50". An "x" part names no stream, since the omitted middle can hold bytes
            // of both.
            parts.append("d:" + QByteArray(1, piece.stream) + QByteArray::number(piece.omitted));
            last = 0;
        } else if (piece.tag == last) {
            parts.last() += piece.bytes;
        } else {
            parts.append(QByteArray(1, piece.tag) + ':' + piece.bytes);
            last = piece.tag;
        }
    }
    // A record without pieces gives an empty array, which is what the tests expect of a script
    // that printed nothing.
    return parts.join('|');
}

// This process's resident size in KiB; -1 when it cannot be read.
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // The line looks like "VmRSS:   12345 kB". Cutting the six characters of the key and
            // trimming the blanks leaves the number as the first word.
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

// Couples an executor with a history in a given folder and turns "run this script" into one
// blocking call. The executor and the history are public, so a test can also start runs itself,
// and must then call waitUntilWritten() before it reads the folder.
class Recorder {
public:
    explicit Recorder(const QString& folder, RunHistoryStore::Limits limits = {})
        : history(limits, folder) {
        // From here on the history follows what this executor runs; no test has to hand a run to
        // it.
        history.attach(executor);
    }

    // Runs a script to its end and answers its run id.
    // One script per name, as in a library: its runs share the script's id.
    QString run(const QString& content, const QString& name = QStringLiteral("Job"),
                RunOrigin origin = RunOrigin::window) {
        // Taken by reference: a name seen for the first time gets a null entry, which is filled in
        // place and found again by the next run of that name.
        ScriptPtr& script = scripts[name];
        if (!script) {
            script = Script::create(name, content, false);
        }
        // A later run of the same name brings other content but keeps the script object. This is
        // what lets the limit on runs per script count those runs together.
        script->setContent(content);
        const ExecutionResult result = executor.start(StartRequest{script, origin, {}, {}, {}});
        if (!result) {
            // An empty id stands for a run that was refused, or that did not end within 20
            // seconds. Tests for which this matters check the id before they use it.
            return {};
        }
        const RunningScriptPtr running = result.runningScript();
        // The spy sees signals sent after it was made, so a run that has already ended must be
        // recognised here. Waiting for its signal would use up the whole 20 seconds and report a
        // failure.
        if (!running->hasEnded()) {
            QSignalSpy ended(running.get(), &RunningScript::ended);
            if (!ended.wait(20000)) {
                return {};
            }
        }
        // The end of the run is not the end of its recording. Without this wait a test could look
        // for a record or an index line that is still on its way to the disk.
        history.waitUntilWritten();
        return running->id();
    }

    // Members are destroyed in reverse order: the history goes first, while the executor it is
    // attached to still exists, and the scripts go last. Keep this order when adding members.
    std::map<QString, ScriptPtr> scripts;
    ScriptExecutorManager executor;
    RunHistory history;
};

} // namespace

// Qt Test calls the private slots as tests, once for each row that the slot of the same name with
// "_data" adds, and calls init() before each of these calls. Rows therefore share nothing on disk
// and can run alone.
class TestRunHistory : public QObject {
    Q_OBJECT

private slots:
    // Assigning the new directory destroys the previous one, and its content with it. The history
    // folder is two levels down and neither level is created, so making the missing parents is
    // part of what the tests exercise.
    void init() {
        homeDir = std::make_unique<QTemporaryDir>();
        QVERIFY(homeDir->isValid());
        folder = homeDir->path() + "/state/runs";
    }

    void recordsStreamsInOrderAndTheEnd_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("status");
        QTest::newRow("output") << "printf 'a\\n'" << QByteArray("o:a\n") << "Succeeded" << 0;
        QTest::newRow("error and status")
            << "printf 'bad' >&2; exit 3" << QByteArray("e:bad") << "Exited with status 3" << 3;
        // The pauses let the reader take each piece before the next is written. The two streams
        // arrive separately, so without the pauses their order in the record would not be certain.
        QTest::newRow("interleaved")
            << "printf one; sleep 0.05; printf two >&2; sleep 0.05; printf three"
            << QByteArray("o:one|e:two|o:three") << "Succeeded" << 0;
        // The shell convention for a death by signal is 128 plus its number, so signal 15 gives
        // 143. The kill comes after the printf, and the output before it must still be in the
        // record.
        QTest::newRow("signal") << "printf x; kill -TERM $$" << QByteArray("o:x")
                                << "Stopped by signal 15 (SIGTERM)" << 143;
        QTest::newRow("no output") << "true" << QByteArray() << "Succeeded" << 0;
    }
    void recordsStreamsInOrderAndTheEnd() {
        QFETCH(QString, body);
        QFETCH(QByteArray, expected);
        QFETCH(QString, outcome);
        QFETCH(int, status);
        const mode_t oldMask = ::umask(0); // the files stay private whatever the umask
        Recorder recorder(folder);
        QString id;
        id = recorder.run("#!/bin/sh\n" + body + "\n", QStringLiteral("Job"), RunOrigin::menu);
        ::umask(oldMask);
        // The mask has been put back by now, before the first check. A failing QVERIFY returns
        // from the function at once, and a mask of 0 would then stay in force for the tests that
        // follow.
        QVERIFY(!id.isEmpty());
        RunHistoryStore store(folder);
        const QList<RunSummary> runs = store.list();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().id, id);
        QCOMPARE(runs.first().scriptName, QStringLiteral("Job"));
        QCOMPARE(runs.first().trigger, QStringLiteral("menu"));
        QCOMPARE(runs.first().outcomeText(), outcome);
        QCOMPARE(runs.first().shellStatus(), std::optional<int>(status));
        QVERIFY(runs.first().end >= runs.first().start);
        QString error;
        const std::optional<RunRecord> record = store.readRecord(id, &error);
        QVERIFY2(record, qPrintable(error));
        QVERIFY(record->complete);
        QCOMPARE(layout(*record), expected);
        // With a umask of 0, a folder or file created with the usual wide modes would show as 0777
        // or 0666. Exact 0700 and 0600 mean that these modes were asked for and did not come from
        // the caller's mask.
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(folder + "/" + id + ".run"), mode_t(0600));
        QCOMPARE(modeOf(folder + "/index.jsonl"), mode_t(0600));
    }

    // The history names each run's origin as it always did, and the name reads back as the
    // origin whose name the script saw in TARNWICK_TRIGGER: never a spelling that stands for
    // another start, or for none.
    void theHistoryNamesTheOriginTheScriptSaw_data() {
        // The origin travels through the table as an int, so that the enum needs no registration
        // with Qt's meta types. The test converts it back before it starts the run.
        QTest::addColumn<int>("origin");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QByteArray>("seen");
        QTest::newRow("menu") << int(RunOrigin::menu) << "menu" << QByteArray("menu");
        QTest::newRow("window") << int(RunOrigin::window) << "window" << QByteArray("window");
        QTest::newRow("hot key") << int(RunOrigin::hotkey) << "hot key" << QByteArray("hotkey");
        // Recorded and seen names differ on purpose here. The script sees "window" for both window
        // and launcher, and "command-line" for both bus and command line, so the environment's
        // name cannot tell these origins apart, while the recorded one must.
        QTest::newRow("launcher") << int(RunOrigin::launcher) << "launcher" << QByteArray("window");
        QTest::newRow("bus") << int(RunOrigin::bus) << "bus" << QByteArray("command-line");
        QTest::newRow("command line")
            << int(RunOrigin::commandLine) << "command line" << QByteArray("command-line");
        QTest::newRow("schedule") << int(RunOrigin::schedule) << "schedule"
                                  << QByteArray("schedule");
        QTest::newRow("login") << int(RunOrigin::login) << "login" << QByteArray("login");
        QTest::newRow("wake") << int(RunOrigin::wake) << "wake" << QByteArray("wake");
        QTest::newRow("path") << int(RunOrigin::path) << "path" << QByteArray("path");
    }
    void theHistoryNamesTheOriginTheScriptSaw() {
        QFETCH(int, origin);
        QFETCH(QString, recorded);
        QFETCH(QByteArray, seen);
        Recorder recorder(folder);
        const QString id =
            recorder.run(QStringLiteral("#!/bin/sh\nprintf %s \"$TARNWICK_TRIGGER\"\n"),
                         QStringLiteral("Job"), RunOrigin(origin));
        QVERIFY(!id.isEmpty());
        RunHistoryStore store(folder);
        const QList<RunSummary> runs = store.list();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().trigger, recorded);
        QString error;
        const std::optional<RunRecord> record = store.readRecord(id, &error);
        QVERIFY2(record, qPrintable(error));
        // The script prints without a line break, so the record's whole layout is the tag and the
        // value of the variable.
        QCOMPARE(layout(*record), "o:" + seen);
        // The way back: the recorded name must give the origin the run was started with, and that
        // origin the name the script printed. For the launcher row this goes from "launcher" to
        // the origin launcher and on to "window".
        const std::optional<RunOrigin> read = RunOrigins::fromHistory(runs.first().trigger);
        QVERIFY2(read, qPrintable(runs.first().trigger));
        QCOMPARE(int(*read), origin);
        QCOMPARE(RunOrigins::environmentName(*read).toUtf8(), seen);
    }

    // Records written before the origins had one list stay readable.
    void earlierSpellingsAreRead_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("origin");
        // The spelling with a blank is the one the history writes; the joined or hyphenated one
        // also has to be understood. Both rows of a pair must give the same origin.
        QTest::newRow("hot key") << "hot key" << int(RunOrigin::hotkey);
        QTest::newRow("hotkey") << "hotkey" << int(RunOrigin::hotkey);
        QTest::newRow("command line") << "command line" << int(RunOrigin::commandLine);
        QTest::newRow("command-line") << "command-line" << int(RunOrigin::commandLine);
        QTest::newRow("bus") << "bus" << int(RunOrigin::bus);
        QTest::newRow("launcher") << "launcher" << int(RunOrigin::launcher);
        QTest::newRow("login") << "login" << int(RunOrigin::login);
    }
    void earlierSpellingsAreRead() {
        QFETCH(QString, name);
        QFETCH(int, origin);
        QCOMPARE(RunOrigins::fromHistory(name), std::optional<RunOrigin>(RunOrigin(origin)));
        // An empty or unknown name gives no origin at all, not a default one. These two checks do
        // not depend on the row and simply run with each.
        QCOMPARE(RunOrigins::fromHistory(QString()), std::nullopt);
        QCOMPARE(RunOrigins::fromHistory(QStringLiteral("remote")), std::nullopt);
    }

    void outputBeyondTheLimitKeepsBothEnds_data() {
        QTest::addColumn<int>("size");
        // The sizes sit around the limit of 1000 set in the test: 999 and 1000 must be kept whole,
        // and 1001 is the smallest output that loses anything. The larger ones make the end of the
        // output pass through several tail segments.
        QTest::newRow("below") << 999;
        QTest::newRow("at the limit") << 1000;
        QTest::newRow("one more") << 1001;
        QTest::newRow("in the second segment") << 1600;
        QTest::newRow("many segments") << 23456;
    }
    void outputBeyondTheLimitKeepsBothEnds() {
        QFETCH(int, size);
        RunHistoryStore::Limits limits;
        limits.outputPerRun = 1000;
        Recorder recorder(folder, limits);
        // Distinct bytes, in pieces of various sizes, so that a wrong cut shows.
        const QString id = recorder.run(
            QStringLiteral("#!/bin/sh\nawk 'BEGIN { for (i = 0; i < %1; i++) { printf \"%c\", "
                           "65 + i % 26; if (i % 97 == 0) fflush() } }'\n")
                .arg(size));
        QVERIFY(!id.isEmpty());
        QByteArray all;
        for (int i = 0; i < size; ++i) {
            // Builds what the script should have printed. The letters repeat after 26 bytes, so a
            // cut shifted by anything but a multiple of 26 changes the comparison, and the exact
            // count of omitted bytes covers the rest.
            all += char('A' + i % 26);
        }
        RunHistoryStore store(folder);
        QString error;
        const std::optional<RunRecord> record = store.readRecord(id, &error);
        QVERIFY2(record, qPrintable(error));
        if (size <= 1000) {
            QCOMPARE(layout(*record), "o:" + all);
            QCOMPARE(record->summary.omittedBytes, 0);
        } else {
            // Half of the limit goes to the start and half to the end. For 1001 bytes this reads
            // 500 bytes, "x:1", 500 bytes; for 23456 bytes the mark says 22456.
            QCOMPARE(layout(*record), "o:" + all.left(500) + "|x:" +
                                          QByteArray::number(size - 1000) + "|o:" + all.right(500));
            QCOMPARE(record->summary.omittedBytes, size - 1000);
        }
        // The total counts what the script printed, with the omitted bytes included, so it is the
        // full size on both sides of the limit.
        QCOMPARE(record->summary.outputBytes, size);
        // No tail segment is left behind.
        QCOMPARE(QDir(folder).entryList({"*.tail*"}, QDir::Files), QStringList());
    }

    // A writer that falls behind (here: held up by another process's lock on the history)
    // holds the run back on its full pipe instead of queueing its output without bound; once
    // it goes on, the record gets all of it.
    void aWriterThatFallsBehindDropsOutputAndMarksIt() {
        // The lock file is opened in this folder before any run, so the folder has to exist
        // already.
        QVERIFY(QDir().mkpath(folder));
        constexpr int mebibytes = 64;
        constexpr qint64 printed = qint64(mebibytes) << 20;
        // A per-run limit above the output, so that only the full queue leaves anything out.
        RunHistoryStore::Limits limits;
        limits.outputPerRun = qint64(256) << 20;
        Recorder recorder(folder, limits);
        recorder.executor.setLogTailBytes(1024 * 1024);
        // The history's lock held as by another process: the writer cannot create the record.
        // After the recorder, so that it goes first when the test fails.
        UniqueFd lock(::open(QFile::encodeName(folder + "/.lock").constData(),
                             O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        QVERIFY(lock);
        // A flock belongs to the open file description, not to the process. A lock taken through
        // this separate open therefore blocks the history's own, although both live in the same
        // process.
        QCOMPARE(::flock(lock.get(), LOCK_EX), 0);
        const long residentBefore = residentKiB();
        // Without a usable starting value the growth worked out below would mean nothing, so the
        // test stops here.
        QVERIFY(residentBefore > 0);
        // The script writes 64 blocks of 1048576 zero bytes to standard output and then the three
        // bytes "end" to standard error. These three are what the sums below add to the printed
        // amount.
        const ExecutionResult started = recorder.executor.startExecution(Script::create(
            "Floods",
            QStringLiteral("#!/bin/sh\ni=0\nwhile [ $i -lt %1 ]; do\n"
                           "  head -c 1048576 /dev/zero\n  i=$((i+1))\ndone\nprintf end >&2\n")
                .arg(mebibytes),
            false));
        QVERIFY(started);
        const RunningScriptPtr running = started.runningScript();
        // Counts what the executor delivers, independently of what the history stores. It shows
        // later that the run itself lost nothing, even though its record did.
        qint64 received = 0;
        connect(running.get(), &RunningScript::outputReceived, running.get(),
                [&](OutputStream, const QByteArray& bytes) { received += bytes.size(); });
        // The run ends with the writer still stuck; what waits for it stays within its bound.
        long residentPeak = residentBefore;
        qint64 queuedPeak = 0;
        // The condition also takes the samples: both peaks are the largest values seen at the
        // moments it was evaluated. The lock is still held throughout, so the run has to come to
        // its end without any help from the writer.
        QVERIFY(waitUntil(
            [&] {
                residentPeak = std::max(residentPeak, residentKiB());
                queuedPeak = std::max(queuedPeak, recorder.history.queuedOutputBytes());
                return running->hasEnded();
            },
            60000, 20));
        QCOMPARE(received, printed + 3);
        // Something must have been queued, or the check of the upper bound below would hold
        // without testing anything.
        QVERIFY(queuedPeak > 0);
        QVERIFY2(queuedPeak <= RunHistory::defaultQueueLimit,
                 qPrintable(QString::number(queuedPeak)));
        // AddressSanitizer keeps freed memory aside (its quarantine) and ThreadSanitizer shadows
        // every byte, so resident size tells nothing of the bound there; the release suite
        // checks it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        constexpr bool checksMemory = false;
#else
        constexpr bool checksMemory = true;
#endif
        const long growth = residentPeak - residentBefore;
        qInfo("resident growth %ld KiB for %d MiB of output; queue at most %lld bytes", growth,
              mebibytes, static_cast<long long>(queuedPeak));
        // The allowance of 32 MiB is half of the 64 MiB printed. A queue that kept the whole
        // output would go well beyond it, while a bounded one leaves room for ordinary
        // allocations.
        if (checksMemory) {
            QVERIFY2(growth < 32 * 1024, qPrintable(QString::number(growth)));
        }
        // The lock has to go before the wait: as long as it is held the writer cannot create the
        // record, and there would be nothing to wait for.
        QCOMPARE(::flock(lock.get(), LOCK_UN), 0);
        recorder.history.waitUntilWritten();
        RunHistoryStore store(folder);
        QString error;
        const std::optional<RunRecord> record = store.readRecord(running->id(), &error);
        QVERIFY2(record, qPrintable(error));
        QVERIFY(record->complete);
        qint64 recorded = 0;
        std::map<char, qint64> dropped; // by stream
        for (const RunRecord::Piece& piece : record->pieces) {
            // The limit for this run is 256 MiB, far above the output, so no middle may be left
            // out. Whatever is missing has to be marked as dropped and carry the name of its
            // stream.
            QVERIFY(piece.tag != RunRecord::omittedTag);
            recorded += piece.bytes.size();
            if (piece.tag == RunRecord::droppedTag) {
                dropped[piece.stream] += piece.omitted;
            }
        }
        QVERIFY(recorded > 0);
        // With the writer stuck until after the end of the run, a bounded queue cannot have held
        // 64 MiB. Some output must have been dropped, and some recorded, for the sums below to
        // test both.
        QVERIFY(dropped[RunRecord::outputTag] > 0);
        // Standard error's last words are either recorded whole or marked as dropped, by stream.
        const QByteArray errors = joined(*record, RunRecord::errorTag);
        QVERIFY2(errors == "end" || errors.isEmpty(), errors.constData());
        // Reading a stream that has no mark from the map gives 0, so this holds as 3 + 0 when
        // "end" was recorded and as 0 + 3 when it was dropped.
        QCOMPARE(errors.size() + dropped[RunRecord::errorTag], qint64(3));
        const qint64 recordedOutput = recorded - errors.size();
        // The script's standard output consists of zero bytes alone. If the count of zeros equals
        // the recorded length, nothing else has slipped into that stream, such as part of a frame
        // or of a mark.
        QCOMPARE(joined(*record, RunRecord::outputTag).count('\0'), recordedOutput);
        QCOMPARE(recordedOutput + dropped[RunRecord::outputTag], printed);
        QCOMPARE(recorded + dropped[RunRecord::outputTag] + dropped[RunRecord::errorTag],
                 printed + 3);
        QCOMPARE(record->summary.outputBytes, printed + 3);
        // The summary makes no difference between bytes dropped from the queue and bytes left out
        // by the limit: both count as omitted. Here all of them were dropped.
        QCOMPARE(record->summary.omittedBytes, printed + 3 - recorded);
    }

    void droppedOutputIsMarkedInPlaceOrCountsWithTheMiddle_data() {
        QTest::addColumn<bool>("abandoned");
        // Both rows expect the same record. Recovery of an abandoned one must arrive at the same
        // cuts, marks and totals as a writer that finished in the ordinary way.
        QTest::newRow("finished") << false;
        QTest::newRow("abandoned and recovered") << true;
    }
    void droppedOutputIsMarkedInPlaceOrCountsWithTheMiddle() {
        QFETCH(bool, abandoned);
        QVERIFY(RunHistoryStore(folder).prepare() == std::nullopt);
        RunSummary start;
        start.id = "0A0A0A0A-0000-4000-8000-0000000000D1";
        start.scriptName = "Gaps";
        start.start = QDateTime::currentDateTime();
        // finish() completes this copy with the byte totals, which are checked at the end. In the
        // abandoned row the copy is replaced by the summary that recovery put into the index.
        RunSummary end = start;
        {
            // A limit of 1000: the head is 500 bytes, the tail segments 500 each.
            RunRecordWriter writer(folder, 1000);
            // open() and finish() return the failure, so an empty result means success and the
            // negation is the good case.
            QVERIFY(!writer.open(start));
            const auto out = [&](char c, int n) {
                writer.append(OutputStream::standardOutput, QByteArray(n, c));
            };
            // Marks take up no room in the limit. The head holds 300 a, 100 b and 100 c. The first
            // segment takes 200 c and 300 d, the second 100 f and 400 h, the third 100 h and 50 g.
            // The last 500 bytes are therefore 450 h and 50 g, drawn from the last two segments.
            out('a', 300);
            writer.appendDropped(OutputStream::standardError, 50); // in the head
            out('b', 100);
            out('c', 300);                                          // 100 in the head
            writer.appendDropped(OutputStream::standardOutput, 70); // in a segment that goes
            writer.append(OutputStream::standardError, QByteArray(300, 'd'));
            out('f', 100);
            writer.appendDropped(OutputStream::standardOutput, 30); // in the part cut off
            out('h', 500);
            writer.appendDropped(OutputStream::standardError, 20); // in the last half
            out('g', 50);
            // In the abandoned row the writer is destroyed at the end of this block without
            // finishing, so the head and the segments stay behind as separate files for recovery
            // to join.
            if (!abandoned) {
                QVERIFY(!writer.finish(end));
            }
        }
        RunHistoryStore store(folder);
        if (abandoned) {
            const QStringList problems = store.recover({});
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
            // value(0) gives a default summary for an empty list, where first() would assert and
            // end the whole test program.
            end = store.list().value(0);
            QVERIFY(end.endUnknown);
        }
        QString error;
        const std::optional<RunRecord> record =
            RunRecord::read(RunRecordWriter::recordPath(folder, start.id), &error);
        QVERIFY2(record, qPrintable(error));
        // The 750 omitted bytes are 200 c, the drop of 70, 300 d, 100 f, the drop of 30 and 50 h.
        // A drop inside the omitted middle is added to its count, while the drops in the kept head
        // and tail keep their own marks in place.
        const QByteArray expected = "o:" + QByteArray(300, 'a') +
                                    "|d:e50|o:" + QByteArray(100, 'b') + QByteArray(100, 'c') +
                                    "|x:750|o:" + QByteArray(450, 'h') +
                                    "|d:e20|o:" + QByteArray(50, 'g');
        QCOMPARE(layout(*record), expected);
        // 1650 bytes were appended and 170 dropped, 1820 together. The omitted ones are the
        // middle's 750 and the two marked drops of 50 and 20, which makes 820.
        QCOMPARE(end.outputBytes, qint64(1820));
        QCOMPARE(end.omittedBytes, qint64(820));
        // Piece 0 is the run of 300 a, so piece 1 is the mark for the 50 bytes dropped from
        // standard error.
        QCOMPARE(RunRecord::markText(record->pieces.at(1)),
                 "[50 bytes of standard error not recorded here: the history could not keep up]");
        // The segments have been joined into the record and must be gone. Hidden names are
        // included so that one cannot linger unnoticed.
        QCOMPARE(QDir(folder).entryList({"*.tail*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void anAbandonedRecordIsCompletedAsUnknown() {
        QVERIFY(RunHistoryStore(folder).prepare() == std::nullopt);
        RunSummary start;
        start.id = "0A0A0A0A-0000-4000-8000-000000000001";
        start.scriptName = "Left";
        start.start = QDateTime::currentDateTime();
        {
            // Its writer goes without finishing, as when the program is killed; 2300 bytes
            // with a limit of 1000 leave the head in the record and the rest in segments.
            RunRecordWriter writer(folder, 1000);
            QVERIFY(!writer.open(start));
            for (int i = 0; i < 23; ++i) {
                writer.append(i % 2 ? OutputStream::standardError : OutputStream::standardOutput,
                              QByteArray(100, char('a' + i)));
            }
        }
        // A frame cut short by the end of the program.
        QFile cut(folder + "/" + start.id + ".run");
        QVERIFY(cut.open(QIODevice::Append));
        // One byte of tag, four of length and the seven letters make the 12 bytes. Read low byte
        // first, the length announces 64, far more than follows. The size is passed because the
        // zero bytes would end the text early.
        cut.write("o\x40\x00\x00\x00partial", 12);
        cut.close();
        // A live run (its record locked by its writer) is left alone.
        RunSummary live = start;
        live.id = "0A0A0A0A-0000-4000-8000-000000000002";
        // This writer must stay alive until the test ends. Destroying it would release the lock on
        // its record, and recovery would then take the run for an abandoned one.
        RunRecordWriter liveWriter(folder, 1000);
        QVERIFY(!liveWriter.open(live));
        liveWriter.append(OutputStream::standardOutput, "still going");
        liveWriter.flush();

        RunHistoryStore store(folder);
        const QStringList problems = store.recover({});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
        const QList<RunSummary> runs = store.list();
        // The live run has a record but no index line yet, so the listing shows the abandoned one
        // alone.
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().id, start.id);
        QVERIFY(runs.first().endUnknown);
        QCOMPARE(runs.first().outcomeText(), "Unknown (Tarnwick ended before the run)");
        // Nobody saw the script end, so there is no status to give, not even 0, which would read
        // as success.
        QCOMPARE(runs.first().shellStatus(), std::nullopt);
        const std::optional<RunRecord> record = store.readRecord(start.id, nullptr);
        QVERIFY(record && record->complete);
        // 500 bytes of head, then the last 500 of the output recorded before the end.
        QByteArray all;
        // The 23 pieces are 100 bytes each, from a to w, and the streams take turns. The head is a
        // to e and the tail s to w.
        for (int i = 0; i < 23; ++i) {
            all += QByteArray(100, char('a' + i));
        }
        // Both streams kept apart, in their order.
        QCOMPARE(record->pieces.first().tag, 'o');
        QCOMPARE(record->pieces.at(1).tag, 'e');
        QByteArray kept;
        qint64 omitted = 0;
        for (const RunRecord::Piece& piece : record->pieces) {
            kept += piece.bytes;
            omitted += piece.omitted;
        }
        QCOMPARE(kept, all.left(500) + all.right(500));
        // 2300 bytes less the 1000 kept. The cut frame's text is in neither sum: it appears in no
        // piece and adds nothing to the count.
        QCOMPARE(omitted, 1300);
        // A second recovery changes nothing.
        QVERIFY(store.recover({}).isEmpty());
        // Completing the record again, or adding a second line for it, would show here.
        QCOMPARE(store.list().size(), 1);
        // Although it was never listed, the live run's record must still be in its place.
        QVERIFY(QFile::exists(folder + "/" + live.id + ".run"));
    }

    // What an end of the program can leave of a record that was just being created: listed as
    // ended before the run, never set aside as damage; a header never renamed into place goes.
    void aRecordCutBeforeItsOutputIsUnknown_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("knowsTheScript");
        // The first three contents end before a whole header, so the script's name is lost with
        // it. The last one has the complete header line and nothing after it.
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("within the first line") << QByteArray("TARNWICK-R") << false;
        QTest::newRow("within the header") << RunRecord::magic() + R"({"v":1,"id":)" << false;
        // The word is a placeholder: the test swaps it for a real header made from its own
        // summary, which does not exist yet when the table is built.
        QTest::newRow("the header alone") << QByteArray("header") << true;
    }
    void aRecordCutBeforeItsOutputIsUnknown() {
        QFETCH(QByteArray, content);
        QFETCH(bool, knowsTheScript);
        QVERIFY(RunHistoryStore(folder).prepare() == std::nullopt);
        RunSummary start;
        start.id = "0E0E0E0E-0000-4000-8000-000000000001";
        start.scriptName = "Brief";
        start.start = QDateTime::currentDateTime();
        // Written as a plain file and not through the writer, which could not be stopped in the
        // middle of its header. No lock is held on it either, so recovery does not take it for a
        // live run.
        QFile record(RunRecordWriter::recordPath(folder, start.id));
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write(content == "header" ? RunRecord::magic() + start.toJson() + '\n' : content);
        record.close();
        // A header written by a writer that ended before renaming it.
        const QString left =
            RunRecordWriter::temporaryPath(folder, "0E0E0E0E-0000-4000-8000-0000000000FF");
        QFile temporary(left);
        QVERIFY(temporary.open(QIODevice::WriteOnly));
        temporary.write(RunRecord::magic());
        temporary.close();
        RunHistoryStore store(folder);
        const QStringList problems = store.recover({});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
        const QList<RunSummary> runs = store.list();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().id, start.id);
        QCOMPARE(runs.first().outcomeText(), "Unknown (Tarnwick ended before the run)");
        QCOMPARE(runs.first().scriptName, knowsTheScript ? QString("Brief") : QString());
        // Even where the header gave no time, the listed run must have a start, because the limits
        // order runs by it.
        QVERIFY(runs.first().start.isValid());
        QString error;
        const std::optional<RunRecord> read = store.readRecord(start.id, &error);
        QVERIFY2(read && read->complete, qPrintable(error));
        // Complete and yet empty: recovery gives the record an end but invents no output for it.
        QVERIFY(read->pieces.isEmpty());
        // The temporary name starts with a dot, so the listing finds it only with hidden files
        // included.
        QCOMPARE(QDir(folder).entryList({"*.damaged", ".*.run.new"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // The record is there with its header from the moment its writer opened it, and the
    // writer's temporary name is gone.
    void aRecordIsInPlaceWithItsHeaderOnceOpened() {
        QVERIFY(RunHistoryStore(folder).prepare() == std::nullopt);
        RunSummary start;
        start.id = "0E0E0E0E-0000-4000-8000-000000000002";
        start.scriptName = "Placed";
        start.start = QDateTime::currentDateTime();
        RunRecordWriter writer(folder, 1000);
        QVERIFY(!writer.open(start));
        QString error;
        // Read while the writer is still open and before anything was appended or flushed, so the
        // header must have reached the file within open() itself.
        const std::optional<RunRecord> read =
            RunRecord::read(RunRecordWriter::recordPath(folder, start.id), &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->summary.scriptName, QString("Placed"));
        QVERIFY(!QFile::exists(RunRecordWriter::temporaryPath(folder, start.id)));
        // A second writer with the same id never replaces it.
        RunRecordWriter second(folder, 1000);
        // A result with a value is a failure here, so the second open has to be refused. The read
        // that follows shows that the first writer's record was left whole.
        QVERIFY(second.open(start));
        QVERIFY(RunRecord::read(RunRecordWriter::recordPath(folder, start.id), nullptr));
    }

    void limitsRemoveTheOldestFirst() {
        RunHistoryStore::Limits limits;
        // Five runs of A against a limit of three leave the last three. The run of B is counted by
        // itself and neither uses up A's places nor loses its own.
        limits.runsPerScript = 3;
        Recorder recorder(folder, limits);
        QStringList first;
        for (int i = 0; i < 5; ++i) {
            first.append(recorder.run("#!/bin/sh\necho " + QString::number(i) + "\n", "A"));
        }
        const QString other = recorder.run("#!/bin/sh\necho other\n", "B");
        RunHistoryStore store(folder);
        QStringList ids;
        for (const RunSummary& run : store.list()) {
            ids.append(run.id);
        }
        // The listing goes from oldest to newest, so the order is compared as well as the
        // selection.
        QCOMPARE(ids, (QStringList{first.at(2), first.at(3), first.at(4), other}));
        QVERIFY(!QFile::exists(folder + "/" + first.at(0) + ".run"));
        QVERIFY(!QFile::exists(folder + "/" + first.at(1) + ".run"));

        // The size of all: each record is some hundred bytes; room for about two.
        const qint64 one = store.list().last().recordSize;
        QVERIFY(one > 0);
        // Two and a half times the size of the last record: at 400 bytes each this would be 1000,
        // which holds two records but not three.
        limits.totalBytes = one * 2 + one / 2;
        // The run is already in the index. Adding it again must not count it twice, or one run
        // would be left instead of two.
        QVERIFY(!store.add(store.list().last(), limits)); // re-adding applies the limits
        QCOMPARE(store.list().size(), 2);
    }

    // The limits remove the oldest runs (by their start) until both hold, whatever their sizes.
    void limitsRemoveByAge_data() {
        QTest::addColumn<QStringList>("runs"); // oldest first: "<script><n>:<bytes>"
        QTest::addColumn<QList<int>>("order"); // the order in which they are indexed
        QTest::addColumn<int>("perScript");
        QTest::addColumn<int>("totalBytes");
        QTest::addColumn<QStringList>("kept");
        // The four make 1300. Removing A1 leaves 1200 and removing A2 leaves 600, which fits.
        // Removing A2 alone would have been enough, but the older A1 goes before it.
        QTest::newRow("a large newer run")
            << QStringList{"A1:100", "A2:600", "A3:100", "A4:500"} << QList<int>{0, 1, 2, 3} << 100
            << 1000 << QStringList{"A3", "A4"};
        // After A1 and A2 are gone, A3's 2000 bytes are still above 1000, so the newest run goes
        // as well. The size limit makes no exception for it.
        QTest::newRow("the newest alone beyond the size")
            << QStringList{"A1:100", "A2:100", "A3:2000"} << QList<int>{0, 1, 2} << 100 << 1000
            << QStringList{};
        // A2 is indexed first and fits. With A1 the sum is 1000 against 600, and A1 goes although
        // its line is the newer one: age is the start of the run, not its place in the index.
        QTest::newRow("an old run indexed last (recovered)")
            << QStringList{"A1:500", "A2:500"} << QList<int>{1, 0} << 100 << 600
            << QStringList{"A2"};
        // A3 is the third run of A, so A1 goes, and the other three make exactly 500, which is
        // allowed. B2 raises the sum to 550, and the oldest run left, B1, goes.
        QTest::newRow("both limits")
            << QStringList{"A1:100", "B1:100", "A2:300", "A3:100", "B2:50"}
            << QList<int>{0, 1, 2, 3, 4} << 2 << 500 << QStringList{"A2", "A3", "B2"};
        QTest::newRow("within both") << QStringList{"A1:100", "B1:100"} << QList<int>{0, 1} << 2
                                     << 200 << QStringList{"A1", "B1"};
    }
    void limitsRemoveByAge() {
        QFETCH(QStringList, runs);
        QFETCH(QList<int>, order);
        QFETCH(int, perScript);
        QFETCH(int, totalBytes);
        QFETCH(QStringList, kept);
        QVERIFY(RunHistoryStore(folder).prepare() == std::nullopt);
        RunHistoryStore store(folder);
        RunHistoryStore::Limits limits;
        limits.runsPerScript = perScript;
        limits.totalBytes = totalBytes;
        const QDateTime base = QDateTime::currentDateTime().addDays(-1);
        std::map<QString, QString> names; // run id -> "A1"
        for (const int i : order) {
            const QStringList parts = runs.at(i).split(':');
            RunSummary run;
            run.id = QStringLiteral("0D0D0D0D-0000-4000-8000-%1").arg(i, 12, 10, QChar('0'));
            run.scriptName = parts.first().left(1);
            run.scriptId = "script-" + run.scriptName;
            // The start follows the position in the table, one minute for each place, while the
            // loop goes by the separate order column. That is how a run can be old and still be
            // indexed last.
            run.start = base.addSecs(i * 60);
            run.end = run.start.addSecs(1);
            run.exitCode = 0;
            // No record files are written in this test. The limits work with the size that the
            // index line states.
            run.recordSize = parts.last().toLongLong();
            names[run.id] = parts.first();
            QVERIFY(!store.add(run, limits));
        }
        QStringList listed;
        for (const RunSummary& run : store.list()) {
            listed.append(names[run.id]);
        }
        // Sorted by name, so this checks which runs are kept and says nothing of their order in
        // the listing.
        listed.sort();
        QCOMPARE(listed, kept);
    }

    // Recovery answers at once when nothing is to be done, and still finds each thing that is.
    void recoveryFindsEachChange_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("listed"); // runs listed after the recovery
        QTest::addColumn<QString>("told");
        QTest::newRow("nothing") << "none" << 3 << "";
        QTest::newRow("a record removed") << "remove record" << 2 << "";
        QTest::newRow("an index line lost") << "drop line" << 3 << "";
        QTest::newRow("a line doubled") << "double line" << 3 << "";
        QTest::newRow("a damaged line of the right shape") << "damage line" << 3 << "damaged line";
        QTest::newRow("a garbled line") << "garble line" << 3 << "damaged line";
        QTest::newRow("an orphan tail segment") << "orphan tail" << 3 << "";
        QTest::newRow("lower limits") << "limits" << 2 << "";
        QTest::newRow("an escaped script id") << "escaped id" << 3 << "";
    }
    void recoveryFindsEachChange() {
        QFETCH(QString, change);
        QFETCH(int, listed);
        QFETCH(QString, told);
        Recorder recorder(folder);
        const QString first = recorder.run("#!/bin/sh\necho 1\n", "A");
        const QString second = recorder.run("#!/bin/sh\necho 2\n", "A");
        const QString third = recorder.run("#!/bin/sh\necho 3\n", "B");
        RunHistoryStore store(folder);
        // The starting point must already be in order, so that whatever the second recovery
        // reports or alters comes from the change made below.
        QCOMPARE(store.recover({}), QStringList());
        QFile index(folder + "/index.jsonl");
        QVERIFY(index.open(QIODevice::ReadOnly));
        const QByteArray before = index.readAll();
        index.close();
        QList<QByteArray> lines = before.split('\n');
        // The file ends with a line break, so splitting it leaves an empty last entry. Joining the
        // lines again later puts the break back.
        lines.removeAll(QByteArray());
        QCOMPARE(lines.size(), 3);
        const QString orphan = folder + "/0E0E0E0E-0000-4000-8000-000000000001.run.tail0";
        RunHistoryStore::Limits limits;
        if (change == "remove record") {
            QVERIFY(QFile::remove(folder + "/" + first + ".run"));
        } else if (change == "drop line") {
            lines.removeAt(1);
        } else if (change == "double line") {
            lines.append(lines.first());
        } else if (change == "damage line") {
            // Makes sure that the text is there. A replacement that finds nothing would leave the
            // line whole, and the row would fail for a misleading reason.
            QVERIFY(lines[1].contains("\"stopped\":false"));
            // The line still begins and ends like an object and has its fields in place, but is no
            // longer valid JSON. Judging it by its outline would not be enough to notice.
            lines[1].replace("\"stopped\":false", "\"stopped\":false:false");
        } else if (change == "garble line") {
            lines[1].replace("\"stopped\":false", "\"stopped\":#false");
        } else if (change == "orphan tail") {
            QFile tail(orphan);
            // An empty segment of a run that has no record. Recovery is expected to delete it
            // without a word.
            QVERIFY(tail.open(QIODevice::WriteOnly));
        } else if (change == "limits") {
            limits.runsPerScript = 1;
        } else if (change == "escaped id") {
            // The same id written with an escape: still the same run to JSON.
            const QByteArray id = second.toUtf8();
            QVERIFY(lines[1].contains("\"scriptId\":\""));
            lines[1].replace("\"id\":\"" + id + "\"", "\"id\":\"\\u00" +
                                                          QByteArray::number(id.at(0), 16) +
                                                          id.mid(1) + "\"");
        }
        // These four cases leave the lines alone, so the index file is not rewritten for them. The
        // "none" case depends on this for its comparison at the end.
        if (change != "none" && change != "remove record" && change != "orphan tail" &&
            change != "limits") {
            QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
            index.write(lines.join('\n') + '\n');
            index.close();
        }
        const QString problems = store.recover(limits).join('\n');
        QVERIFY2(told.isEmpty() ? problems.isEmpty() : problems.contains(told),
                 qPrintable(problems));
        QCOMPARE(store.list().size(), listed);
        QVERIFY(!QFile::exists(orphan));
        QStringList ids;
        for (const RunSummary& run : store.list()) {
            ids.append(run.id);
        }
        ids.sort();
        QStringList expected{first, second, third};
        if (change == "remove record" || change == "limits") {
            // A's first run is missing in both cases: once because its record was deleted, once
            // because it is the older of two runs where one is allowed.
            expected.removeOne(first);
        }
        expected.sort();
        QCOMPARE(ids, expected);
        if (change == "none") {
            // With nothing to do, recovery must leave the index byte for byte as it was.
            QVERIFY(index.open(QIODevice::ReadOnly));
            QCOMPARE(index.readAll(), before);
        }
    }

    // The newest runs, read from the index's end, are those of the whole listing: across blocks,
    // past blank and damaged lines, with or without a last line break.
    void newestRunsAreReadFromTheEnd_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("lastBreak");
        QTest::newRow("one") << 1 << "" << true;
        QTest::newRow("ten") << 10 << "" << true;
        QTest::newRow("ten, no last line break") << 10 << "" << false;
        QTest::newRow("a script, few runs of it") << 3 << "Rare" << true;
        QTest::newRow("more than there are") << 5000 << "" << false;
        QTest::newRow("all") << 0 << "" << true;
        QTest::newRow("a script by id, all") << 0 << "id-Rare" << true;
        QTest::newRow("a script none ran") << 4 << "Nobody" << true;
    }
    void newestRunsAreReadFromTheEnd() {
        QFETCH(int, limit);
        QFETCH(QString, script);
        QFETCH(bool, lastBreak);
        QVERIFY(RunHistoryStore(folder).prepare() == std::nullopt);
        RunHistoryStore store(folder);
        QByteArray data;
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
        for (int i = 0; i < 1200; ++i) {
            RunSummary run;
            run.id = QStringLiteral("0F0F0F0F-0000-4000-8000-%1").arg(i, 12, 10, QChar('0'));
            // Runs 7, 407 and 807 belong to the rare script. The row that asks for three of them
            // therefore has to search back through most of the file.
            run.scriptName = i % 400 == 7 ? "Rare" : "Often";
            run.scriptId = "id-" + run.scriptName;
            run.start = base.addSecs(i);
            run.end = run.start.addSecs(1);
            run.exitCode = 0;
            if (i % 300 == 5) {
                run.arguments << QString(70000, QChar('x')); // a line longer than a block
            }
            data += run.toJson() + '\n';
            if (i % 97 == 3) {
                // An empty line, a line of blanks and a cut object follow every 97th run. None of
                // them may count towards the limit or end the search.
                data += "\n  \n{\"damaged\n";
            }
        }
        if (!lastBreak) {
            // The last run, number 1199, is not followed by any of the extra lines, so this
            // removes the line break of a real entry. That entry must still be read as the newest.
            data.chop(1);
        }
        QFile index(folder + "/index.jsonl");
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write(data);
        index.close();
        // An empty script accepts any run; otherwise either the name or the id may match. The same
        // filter builds the expected list and is passed to the store.
        const auto wanted = [&script](const RunSummary& run) {
            return script.isEmpty() || run.scriptName == script || run.scriptId == script;
        };
        QStringList expected;
        const QList<RunSummary> all = store.list();
        QCOMPARE(all.size(), 1200);
        // The listing is oldest first and the expected result newest first, hence the walk from
        // the back. A limit of 0 means no limit.
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if (wanted(*it) && (limit <= 0 || expected.size() < limit)) {
                // The length of the arguments is compared along with the id. It shows that a line
                // of 70000 characters was put together whole from several blocks.
                expected.append(it->id + ' ' + QString::number(it->arguments.join(' ').size()));
            }
        }
        QString error;
        QStringList listed;
        for (const RunSummary& run : store.listNewest(limit, wanted, &error)) {
            listed.append(run.id + ' ' + QString::number(run.arguments.join(' ').size()));
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(listed, expected);
    }

    // A line listed twice (an older version's two writers) counts once, and the record it
    // lists stays.
    void aDoubledIndexLineCountsOnce() {
        RunHistoryStore::Limits limits;
        // After the third run the index would have four lines for three runs. Counting lines
        // instead of runs would exceed the limit and delete the first run's record.
        limits.runsPerScript = 3;
        Recorder recorder(folder, limits);
        const QString first = recorder.run("#!/bin/sh\necho 1\n", "A");
        const QString second = recorder.run("#!/bin/sh\necho 2\n", "A");
        QFile index(folder + "/index.jsonl");
        QVERIFY(index.open(QIODevice::ReadWrite));
        const QByteArray firstLine = index.readAll().split('\n').first();
        QVERIFY(firstLine.contains(first.toUtf8()));
        // Reading to the end has left the position there, so the copy is appended behind the
        // second run's line.
        index.write(firstLine + '\n');
        index.close();
        const QString third = recorder.run("#!/bin/sh\necho 3\n", "A");
        QStringList ids;
        for (const RunSummary& run : RunHistoryStore(folder).list()) {
            ids.append(run.id);
        }
        ids.sort();
        QStringList expected{first, second, third};
        expected.sort();
        QCOMPARE(ids, expected);
        for (const QString& id : expected) {
            QVERIFY2(QFile::exists(folder + "/" + id + ".run"), qPrintable(id));
        }
    }

    // A damaged record is always told; what is intact of it is kept in its place and the whole
    // is set aside, whether it is read (indexed) or recovered (not indexed).
    void aDamagedRecordIsToldAndKeptAsFarAsIntact_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("indexed");
        QTest::addColumn<QByteArray>("expected"); // the layout read afterwards
        QTest::addColumn<bool>("complete");
        // The second frame cannot be skipped once its length is wrong, and the third is lost with
        // it. Each is 8 bytes with its tag and length, so the mark says 16, not the 6 bytes of
        // text. The end frame is found again, which is why the record still counts as complete.
        QTest::newRow("a frame's length") << "length" << true << QByteArray("o:abc|x:16") << true;
        QTest::newRow("an unknown tag") << "tag" << true << QByteArray("o:abc|x:16") << true;
        QTest::newRow("the header") << "header" << true << QByteArray("o:abc|e:def|o:ghi") << true;
        // All the output is intact, but without a readable end the record cannot count as
        // complete.
        QTest::newRow("the end") << "end" << true << QByteArray("o:abc|e:def|o:ghi") << false;
        QTest::newRow("a frame's length, not indexed")
            << "length" << false << QByteArray("o:abc|x:16") << true;
        QTest::newRow("the header, not indexed")
            << "header" << false << QByteArray("o:abc|e:def|o:ghi") << true;
    }
    void aDamagedRecordIsToldAndKeptAsFarAsIntact() {
        QFETCH(QString, damage);
        QFETCH(bool, indexed);
        QFETCH(QByteArray, expected);
        QFETCH(bool, complete);
        RunHistoryStore store(folder);
        QVERIFY(store.prepare() == std::nullopt);
        RunSummary start;
        start.id = "0F0F0F0F-0000-4000-8000-000000000001";
        start.scriptName = "Damaged";
        start.start = QDateTime::currentDateTime();
        RunSummary end = start;
        {
            RunRecordWriter writer(folder, 1000);
            QVERIFY(!writer.open(start));
            writer.append(OutputStream::standardOutput, "abc");
            writer.append(OutputStream::standardError, "def");
            writer.append(OutputStream::standardOutput, "ghi");
            end.end = start.start.addSecs(1);
            end.exitCode = 4;
            QVERIFY(!writer.finish(end));
        }
        if (indexed) {
            QVERIFY(!store.add(end, {}));
        }
        const QString path = RunRecordWriter::recordPath(folder, start.id);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // Two text lines, the magic and the header, come before the frames, so these start after
        // the second line break.
        const qsizetype frames = bytes.indexOf('\n', bytes.indexOf('\n') + 1) + 1;
        const qsizetype second = frames + 8; // 'o', 3, "abc"
        // Three frames, each of one byte of tag, four of length and three of text, take 24 bytes.
        // The check that follows proves this before any byte is damaged.
        const qsizetype endFrame = frames + 24;
        QCOMPARE(bytes.at(endFrame), 'E');
        if (damage == "length") {
            // The length becomes a number far beyond the end of the file. It must be neither
            // believed nor used to set aside memory.
            bytes.replace(second + 1, 4, QByteArray("\xff\xff\xff\x7f", 4));
        } else if (damage == "tag") {
            bytes[second] = 'Z';
        } else if (damage == "header") {
            // The first brace opens the header's JSON. The magic line before it stays as it is, so
            // the file is still recognised as a run record.
            bytes[bytes.indexOf('{')] = '#';
        } else {
            // Five bytes further on, past tag and length, is the first byte of the end frame's own
            // text.
            bytes[endFrame + 5] = '#';
        }
        // The damaged bytes, not the ones first written: this is what the set-aside copy has to
        // match.
        const QByteArray original = bytes;
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        QString error;
        if (indexed) {
            const std::optional<RunRecord> record = store.readRecord(start.id, &error);
            QVERIFY2(record, qPrintable(error));
            QVERIFY2(error.contains("damaged") && error.contains("set aside"), qPrintable(error));
            QCOMPARE(layout(*record), expected);
            QCOMPARE(record->complete, complete);
        } else {
            const QStringList problems = store.recover({});
            QVERIFY2(problems.join(' ').contains("damaged"), qPrintable(problems.join(' ')));
            QCOMPARE(store.list().size(), 1);
            // Its own end, not an unknown one: the intact end frame is kept.
            QCOMPARE(store.list().first().exitCode, std::optional<int>(4));
            QVERIFY(!store.list().first().endUnknown);
        }
        QFile aside(path + ".damaged");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), original);
        // Mended: read again, it is what was intact, and nothing more is told.
        error.clear();
        const std::optional<RunRecord> again = store.readRecord(start.id, &error);
        QVERIFY2(again && error.isEmpty(), qPrintable(error));
        QCOMPARE(layout(*again), expected);
        // In the header rows the name cannot have come from the header, which was unreadable. It
        // has to survive the mending all the same.
        QCOMPARE(again->summary.scriptName, QString("Damaged"));
        // Still one copy: reading the mended record has not set it aside a second time.
        QCOMPARE(QDir(folder).entryList({"*.damaged*"}, QDir::Files).size(), 1);
    }

    // A link placed in the history folder, or in its place, is never followed: what it leads to
    // keeps its content and mode, and what the history does there is told or done beside it.
    void linksAreNeverFollowed_data() {
        QTest::addColumn<QString>("link");   // in the folder, or "" for the folder itself
        QTest::addColumn<QString>("action"); // what is done with the link in place
        QTest::newRow("index, a run added") << "index.jsonl"
                                            << "run";
        QTest::newRow("index, rewritten by the limits") << "index.jsonl"
                                                        << "prune";
        QTest::newRow("index, rewritten by clearing") << "index.jsonl"
                                                      << "clear";
        QTest::newRow("index, recovered") << "index.jsonl"
                                          << "recover";
        QTest::newRow("tail segment") << "0C0C0C0C-0000-4000-8000-000000000001.run.tail0"
                                      << "segment";
        QTest::newRow("record") << "0C0C0C0C-0000-4000-8000-000000000002.run"
                                << "record";
        QTest::newRow("the folder itself") << ""
                                           << "run";
    }
    void linksAreNeverFollowed() {
        QFETCH(QString, link);
        QFETCH(QString, action);
        const QString outside = homeDir->path() + "/outside";
        // The target looks like the start of a run record. Had the link been followed for reading,
        // this content would not by itself have been turned down as garbage.
        const QByteArray original = RunRecord::magic() + R"({"id":"X"})"
                                                         "\n";
        if (link.isEmpty()) {
            QVERIFY(QDir().mkpath(outside));
            // Mode 0755, wider than the 0700 the history gives its own folder. If the mode were
            // set through the link, the comparison at the end would show it.
            QVERIFY(QFile::setPermissions(
                outside, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                             QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
            QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
            QVERIFY(QFile::link(outside, folder));
        } else {
            // The folder is prepared first, so that the link is the only unusual thing in it.
            QVERIFY(RunHistoryStore(folder).prepare() == std::nullopt);
            QFile target(outside);
            QVERIFY(target.open(QIODevice::WriteOnly));
            target.write(original);
            target.close();
            // As with the folder: 0644 differs from the 0600 of the history's files, so a change
            // of mode through the link cannot go unnoticed.
            QVERIFY(::chmod(QFile::encodeName(outside).constData(), 0644) == 0);
            QVERIFY(QFile::link(outside, folder + "/" + link));
        }
        const mode_t modeBefore = modeOf(outside);
        RunHistoryStore::Limits limits;
        limits.runsPerScript = 1;
        Recorder recorder(folder, limits);
        QSignalSpy problems(&recorder.history, &RunHistory::problem);
        RunHistoryStore store(folder);
        QStringList told;
        if (action == "run") {
            QVERIFY(!recorder.run("#!/bin/sh\necho one\n").isEmpty());
            // The problem is told by a signal that may still be on its way when the run's id comes
            // back, hence the waiting check.
            QTRY_VERIFY_WITH_TIMEOUT(!problems.isEmpty(), 5000);
        } else if (action == "prune") {
            // The first run's line goes in by the append that refuses the link; the second
            // one's by the rewrite that the limit asks for.
            recorder.run("#!/bin/sh\necho one\n");
            recorder.run("#!/bin/sh\necho two\n");
            QTRY_VERIFY_WITH_TIMEOUT(problems.size() >= 2, 5000);
        } else if (action == "clear") {
            QString error;
            // Neither the count nor the error is checked here. For this row it matters that the
            // target is unchanged, which the end of the test verifies.
            store.clear({}, &error);
        } else if (action == "recover") {
            // The run's record is written although its index line is refused. Recovery needs that
            // record to rebuild the index.
            const QString id = recorder.run("#!/bin/sh\necho kept\n");
            told = store.recover(limits);
            QVERIFY2(told.join(' ').contains("symbolic link"), qPrintable(told.join(' ')));
            // Set aside (the link itself) and rebuilt from the records.
            QVERIFY(QFileInfo(folder + "/index.jsonl.damaged").isSymLink());
            QCOMPARE(store.list().size(), 1);
            QCOMPARE(store.list().first().id, id);
        } else if (action == "segment") {
            RunSummary start;
            // A run id is 36 characters long, so this cuts the suffix from the link's name and
            // gives the writer the id whose first segment is the link.
            start.id = link.left(36);
            start.scriptName = "Long";
            start.start = QDateTime::currentDateTime();
            RunRecordWriter writer(folder, 1000);
            QVERIFY(!writer.open(start));
            // Twice the limit, so that the output goes past the 500 bytes of the head and the
            // writer has to open the segment. What goes wrong there comes out of finish().
            writer.append(OutputStream::standardOutput, QByteArray(2000, 'z'));
            RunSummary end = start;
            const std::optional<QString> failure = writer.finish(end);
            QVERIFY(failure);
            QVERIFY2(failure->contains("symbolic link"), qPrintable(*failure));
        } else if (action == "record") {
            QString error;
            QVERIFY(!store.readRecord(link.left(36), &error));
            QVERIFY2(error.contains("symbolic link"), qPrintable(error));
            told = store.recover(limits);
            QVERIFY2(told.join(' ').contains("symbolic link"), qPrintable(told.join(' ')));
            QVERIFY(QFileInfo(folder + "/" + link + ".damaged").isSymLink());
        }
        for (const QList<QVariant>& problem : problems) {
            told.append(problem.first().toString());
        }
        if (action == "run" || action == "prune") {
            QVERIFY2(told.join(' ').contains("symbolic link"), qPrintable(told.join(' ')));
        }
        QCOMPARE(modeOf(outside), modeBefore);
        if (link.isEmpty()) {
            // With the folder itself a link, nothing may have been created in its target, not even
            // a hidden file such as the lock.
            QCOMPARE(
                QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList());
        } else {
            QFile target(outside);
            QVERIFY(target.open(QIODevice::ReadOnly));
            QCOMPARE(target.readAll(), original);
        }
    }

    void clearOneScriptOrAll() {
        Recorder recorder(folder);
        recorder.run("#!/bin/sh\necho a\n", "A");
        const QString b = recorder.run("#!/bin/sh\necho b\n", "B");
        RunHistoryStore store(folder);
        // clear() answers how many runs it removed. A name limits it to that script, and no name
        // stands for all of them.
        QCOMPARE(store.clear("A"), 1);
        QCOMPARE(store.list().size(), 1);
        QCOMPARE(store.list().first().id, b);
        QCOMPARE(store.clear({}), 1);
        QCOMPARE(store.list().size(), 0);
        QCOMPARE(QDir(folder).entryList({"*.run"}, QDir::Files), QStringList());
    }

    void findByIdOrLastRunOfAScript() {
        Recorder recorder(folder);
        recorder.run("#!/bin/sh\nexit 1\n", "A");
        const QString last = recorder.run("#!/bin/sh\nexit 2\n", "A");
        RunHistoryStore store(folder);
        QCOMPARE(store.find("A")->id, last);
        // Ids are found whatever their case, and the answer carries the recorded spelling.
        QCOMPARE(store.find(last.toLower())->id, last);
        QVERIFY(!store.find("F0000000-0000-4000-8000-000000000000"));
        QString error;
        // A text that is no run id must not be made into a path. It gets the same answer as an id
        // nobody has.
        QVERIFY(!store.readRecord("../../etc/passwd", &error));
        QVERIFY(error.contains("no run"));
    }

    void aFolderThatCannotBeCreatedStopsNoRun() {
        // A file where the folder should be.
        QFile blocker(homeDir->path() + "/state");
        // A regular file takes the place of the parent directory, so the history folder cannot be
        // made by any user, root included. Taking away permissions would not stop root.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Recorder recorder(folder);
        QSignalSpy problems(&recorder.history, &RunHistory::problem);
        const QString id = recorder.run("#!/bin/sh\necho fine\nexit 4\n");
        QVERIFY(!id.isEmpty()); // the run started and ended
        QTRY_VERIFY_WITH_TIMEOUT(!problems.isEmpty(), 5000);
        QVERIFY2(problems.first().first().toString().contains("not recorded in the history"),
                 qPrintable(problems.first().first().toString()));
        // The message has to name the folder, so that the user can tell where to look.
        QVERIFY(problems.first().first().toString().contains(folder));
    }

    void aFullDiskKeepsWhatFits() {
        if (::geteuid() != 0) {
            QSKIP("mounting a small tmpfs needs root");
        }
        const QString mountPoint = homeDir->path() + "/small";
        QVERIFY(QDir().mkpath(mountPoint));
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=64k") !=
            0) {
            QSKIP("tmpfs cannot be mounted here");
        }
        // Unmounts on every way out, failed checks included. It is declared before the recorder
        // and so destroyed after it. The detach works even if a file is still open there, and it
        // happens before the temporary home is removed.
        struct Unmount {
            QByteArray path;
            ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
        } unmount{QFile::encodeName(mountPoint)};
        const QString small = mountPoint + "/runs";
        RunHistoryStore::Limits limits;
        // Half of this limit is 524288 bytes, more than the 300000 the script prints. Only the 64
        // KiB of the file system can stop the record.
        limits.outputPerRun = 1 << 20;
        Recorder recorder(small, limits);
        QSignalSpy problems(&recorder.history, &RunHistory::problem);
        const QString id =
            recorder.run("#!/bin/sh\nhead -c 300000 /dev/zero | tr '\\0' z\nexit 5\n");
        QVERIFY(!id.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!problems.isEmpty(), 5000);
        QVERIFY(problems.first().first().toString().contains("No space left"));
        // Once there is room again, runs are recorded whole.
        QDir(small).removeRecursively();
        // The folder was deleted while the recorder is still in use, so this run also shows that
        // it is made again when needed.
        const QString next = recorder.run("#!/bin/sh\necho room\n");
        RunHistoryStore store(small);
        QVERIFY(store.find(next));
        QCOMPARE(store.find(next)->id, next);
        QCOMPARE(store.find(next)->outcomeText(), "Succeeded");
        QCOMPARE(joined(*store.readRecord(next, nullptr), 'o'), "room\n");
    }

    void damagedFilesLoseNothingElse() {
        Recorder recorder(folder);
        const QString good = recorder.run("#!/bin/sh\necho good\n", "A");
        const QString bad = recorder.run("#!/bin/sh\necho bad\n", "A");
        const QString other = recorder.run("#!/bin/sh\necho other\n", "B");
        RunHistoryStore store(folder);
        QCOMPARE(store.list().size(), 3);
        // A damaged record is told when read; the others stay listed and readable.
        QFile record(folder + "/" + bad + ".run");
        QVERIFY(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
        record.write("garbage");
        record.close();
        QString error;
        // Not even the first line is intact, so there is nothing to mend. The store reports it and
        // returns no record.
        QVERIFY(!store.readRecord(bad, &error));
        QVERIFY2(error.contains("not a Tarnwick run record"), qPrintable(error));
        QCOMPARE(joined(*store.readRecord(good, nullptr), 'o'), "good\n");

        // A damaged index line is dropped and its run indexed again from its record.
        QFile index(folder + "/index.jsonl");
        QVERIFY(index.open(QIODevice::ReadOnly));
        QByteArray lines = index.readAll();
        index.close();
        const qsizetype at = lines.indexOf(other.toUtf8());
        QVERIFY(at > 0);
        // Goes back from the id to the start of its line. If there were no line break before it,
        // lastIndexOf() would give -1 and the start would be 0.
        const qsizetype lineStart = lines.lastIndexOf('\n', at) + 1;
        lines.insert(lineStart, "#damaged "); // not JSON any more
        QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        index.write(lines);
        index.close();
        QCOMPARE(store.list().size(), 2);
        // A record of a later version is left as it is.
        const QString later = "0B0B0B0B-0000-4000-8000-000000000003";
        QFile future(folder + "/" + later + ".run");
        QVERIFY(future.open(QIODevice::WriteOnly));
        future.write("TARNWICK-RUN 9\nsomething new\n");
        future.close();
        const QStringList problems = store.recover({});
        QVERIFY2(problems.join('\n').contains("damaged line"), qPrintable(problems.join('\n')));
        QVERIFY(problems.join('\n').contains("later version"));
        QStringList ids;
        for (const RunSummary& run : store.list()) {
            ids.append(run.id);
        }
        // The run with the garbage record is still listed, because its index line was intact. The
        // last run is back from its record, and the order is that of the starts.
        QCOMPARE(ids, (QStringList{good, bad, other}));
        QVERIFY(QFile::exists(folder + "/" + later + ".run"));
        QVERIFY(!store.readRecord(later, &error));
        QVERIFY2(error.contains("later version"), qPrintable(error));

        // A lost index is rebuilt from the records; a damaged record that is not indexed is set
        // aside, never overwritten.
        QVERIFY(QFile::remove(folder + "/index.jsonl"));
        const QString rebuilt = store.recover({}).join('\n');
        QVERIFY2(rebuilt.contains("set aside"), qPrintable(rebuilt));
        QVERIFY(QFile::exists(folder + "/" + bad + ".run.damaged"));
        ids.clear();
        for (const RunSummary& run : store.list()) {
            ids.append(run.id);
        }
        // Now nothing but the records can tell which runs there were, so the damaged one drops out
        // of the listing. The record of the later format is not listed either.
        QCOMPARE(ids, (QStringList{good, other}));
        // New runs are still recorded.
        const QString next = recorder.run("#!/bin/sh\necho next\n", "A");
        QCOMPARE(store.list().size(), 3);
        QCOMPARE(store.list().last().id, next);
    }

    // Timed out, as the run's own pane says, and the arguments it was given.
    void timeOutAndArgumentsAreRecorded() {
        Recorder recorder(folder);
        // The script prints its fourth argument, and the test expects the first one given here.
        // Three others therefore come before the caller's own.
        const ScriptPtr script =
            Script::create("Slow", "#!/bin/sh\necho \"$4\"\nsleep 20\n", false);
        RunContext context;
        // 200 ms against a sleep of 20 seconds, so the limit ends the run, and the echo comes
        // before it. The blank in "one two" shows that an argument is neither split nor joined on
        // its way to the script and the record.
        context.timeLimitMs = 200;
        context.arguments = QStringList{"one two", "three"};
        const ExecutionResult result = recorder.executor.startExecution(script, context);
        QVERIFY(bool(result));
        const RunningScriptPtr running = result.runningScript();
        QSignalSpy ended(running.get(), &RunningScript::ended);
        QVERIFY(running->hasEnded() || ended.wait(30000));
        recorder.history.waitUntilWritten();
        const auto found = RunHistoryStore(folder).find(running->id());
        QVERIFY(found);
        QVERIFY(found->timedOut);
        QCOMPARE(found->outcomeText(), QString("Timed out"));
        QCOMPARE(found->arguments, (QStringList{"one two", "three"}));
        const auto record = RunHistoryStore(folder).readRecord(running->id(), nullptr);
        QVERIFY(record);
        QCOMPARE(joined(*record, RunRecord::outputTag), QByteArray("one two\n"));
    }

private:
    std::unique_ptr<QTemporaryDir> homeDir;
    // Set anew by init() for each row; the tests hand it to the recorder, the store and the
    // writer, so that all of them work on one folder.
    QString folder;
};

// Gives the tests an application object with an event loop, which the signals and waits need, but
// no GUI, so they run without a display.
QTEST_GUILESS_MAIN(TestRunHistory)
#include "tst_runhistory.moc"
