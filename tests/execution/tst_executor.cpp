/*
 * Starts real shell scripts through ScriptExecutorManager and checks what each run leaves behind:
 * its log text and raw chunks, exit code or signal, list entry, log file and temporary folder. A
 * test builds its script with makeScript, starts it on an executor of its own, then turns the
 * event loop in waitForEnd or a QTRY macro, because output and ends reach the main thread as
 * events. The helpers ahead of the class look at /proc, file modes and process groups, so effects
 * outside the objects are checked too. initTestCase points the runtime and cache folders at
 * temporary ones, which the tests share.
 */
#include "Bookmark.h"
#include "CapturingLogger.h"
#include "ChildProcess.h"
#include "OutputBacklog.h"
#include "RunOutcome.h"
#include "RunningScript.h"
#include "ScriptExecutorManager.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Keeps the permission bits together with set-id and sticky bits and drops the file type: a
// regular file's 0100600 becomes 0600. A path that cannot be read gives 0, which matches none of
// the modes the tests expect, so a missing file fails the comparison.
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return 0;
    }
    return st.st_mode & 07777;
}

// With keepLog false the entry leaves the executor's list at its end. A test can still read such a
// run's log afterwards, because the pointer it got from startExecution keeps the object alive.
ScriptPtr makeScript(const QString& content, bool keepLog = false,
                     const QString& name = QStringLiteral("Test")) {
    auto script = Script::create(name, content, false);
    script->setKeepLog(keepLog);
    return script;
}

// Compares pointers, so another run of the same script does not count as this one.
bool isListed(ScriptExecutorManager& executor, const RunningScriptPtr& running) {
    return executor.runningScripts.value().contains(running);
}

// The state letter of a process (R, S, T, Z...), empty when it is gone.
QByteArray processState(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray line = stat.readAll();
    // The name field stands in brackets and may itself hold spaces or brackets, so the last
    // closing bracket is the only sure mark. In "1234 (sh) S 1" it is at index 8, and the state
    // letter is two further on, at index 10.
    const int close = line.lastIndexOf(')');
    return close > 0 ? line.mid(close + 2, 1) : QByteArray();
}

// The kernel sets this name at exec, so a shell that replaces itself with sleep is reported as
// "sleep" only once the exec has happened. Tests wait for that before they send a signal. A
// process that is gone gives an empty name.
QByteArray processName(qint64 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
}

// A process that is gone, or a zombie waiting for a parent that is not us.
bool processIsGone(qint64 pid) {
    const QByteArray state = processState(pid);
    return state.isEmpty() || state == "Z";
}

// Each thread of the process has one folder here, the main thread included, so only the difference
// between two counts says anything.
int threadCount() {
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::NoDotAndDotDot | QDir::Dirs)
                   .size());
}

// A file that cannot be opened reads as empty. The progress file in
// heldChunksHoldBackTheWriterWithoutLoss counts on this: it reads as 0 until the script has first
// written it.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether any process of the group is left.
bool groupIsGone(pid_t group) {
    // A negative number addresses the whole group, and signal 0 delivers nothing but still looks
    // for members. A failure with another errno, such as EPERM, means that somebody is still
    // there, so only ESRCH counts as gone.
    return ::kill(-group, 0) != 0 && errno == ESRCH;
}

// Listing the folder opens a descriptor of its own, which is counted each time, so counts are only
// compared with one another. QDir::System is needed because the links of pipes and sockets lead to
// no ordinary file and would be left out.
int openDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files | QDir::Dirs)
                   .size());
}

// The reference for the executor's piecewise decoding: all bytes in a single call. Stateless makes
// an unfinished character at the end come out as a replacement character instead of being held for
// a next call, and the other flag keeps a leading byte order mark in the text.
QString decodeWhole(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

} // namespace

// The environment, resource limits, signal handlers and child processes belong to the whole test
// process. A test that changes one of them has to put it back itself, before its first check that
// could return early, or the tests after it run under the changed state.
class TestExecutor : public QObject {
    Q_OBJECT
private:
    // Runs get their folders directly under this one, so its listing shows at once what a run has
    // left behind.
    QTemporaryDir runtime;
    QTemporaryDir cache;
    // A null array stands for a variable that was not set, an empty one for a variable set to
    // nothing; cleanupTestCase restores the two differently.
    QByteArray savedRuntime;
    QByteArray savedCache;
    // Tests that check log records open a capture of their own while this one exists.
    std::unique_ptr<ScopedLogCapture>
        quiet; // keeps the debug records of every run out of the output

    // The folders that runs have created so far.
    QStringList runFolders() const {
        // Whatever an earlier test left is listed too, so tests compare with a listing taken
        // before their own run, or clean up after themselves.
        return QDir(runtime.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // Waits for the real end of the process, not for isRunning to become false, which stop already
    // brings about while the process may still live. Events are handled during the wait; a run
    // that has already ended returns true at once, and a timeout returns false for the caller's
    // QVERIFY.
    static bool waitForEnd(const RunningScriptPtr& running, int ms = 10000) {
        return QTest::qWaitFor([&] { return running->hasEnded(); }, ms);
    }

private slots:
    void initTestCase() {
        QVERIFY(runtime.isValid());
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        // The variable holds a file name, so it is written in the file system's encoding rather
        // than as plain UTF-8.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        savedCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        quiet = std::make_unique<ScopedLogCapture>(LogLevel::all);
    }
    void cleanupTestCase() {
        quiet.reset();
        if (savedCache.isNull()) {
            qunsetenv("XDG_CACHE_HOME");
        } else {
            qputenv("XDG_CACHE_HOME", savedCache);
        }
        if (savedRuntime.isNull()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
        }
    }

    // The file gets the three arguments; it is private and executable while it runs, and it
    // goes with its folder when the run ends (it holds the script's text, secrets included).
    void runsTheFileWithItsArguments() {
        ScopedLogCapture capture(LogLevel::all);
        ScriptExecutorManager executor;
        // The first line printed shows arguments one and two, the second shows the path of the
        // file being run, and the two stat calls print the octal modes of that file and of its
        // folder while the run is alive. Afterwards both are gone and could not be asked.
        auto script = makeScript("#!/bin/sh\necho \"$1 $2\"\necho \"$3\"\nstat -c %a \"$3\"\n"
                                 "stat -c %a \"$(dirname \"$3\")\"\n",
                                 true, "Arguments");
        const ExecutionResult result = executor.startExecution(script);
        QVERIFY2(result.ok(), qPrintable(result.error().description));
        auto running = result.runningScript();
        QVERIFY(running);
        // The entry is in the list when startExecution returns; no event has been handled since
        // the start.
        QCOMPARE(executor.runningScripts.value(), RunningScriptList{running});
        QVERIFY(running->isRunning());
        QCOMPARE(running->name(), QStringLiteral("Arguments"));
        // A run has an id of its own, since one script can be run several times at once.
        QVERIFY(running->id() != script->id());
        QVERIFY(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")
                    .match(running->id())
                    .hasMatch());
        QVERIFY(waitForEnd(running));

        const QStringList lines = running->logs.value().split('\n');
        // Four printed lines, each ended by a newline, split into five parts, of which the last is
        // empty.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("/bin/sh -c"));
        const QString file = lines[1];
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(runtime.path()) +
                                    "/io\\.tarnwick\\.Tarnwick\\.[^/]{6}/"
                                    "[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.sh$")
                     .match(file)
                     .hasMatch(),
                 qPrintable(file));
        QCOMPARE(lines[2], QStringLiteral("700")); // 0600 + owner-execute while running
        QCOMPARE(lines[3], QStringLiteral("700")); // the run's folder
        QCOMPARE(lines[4], QString());
        // No further wait comes before these checks: by the time the end is seen, the file and its
        // folder must already have been removed.
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!QFileInfo::exists(QFileInfo(file).absolutePath()));
        QVERIFY(runFolders().isEmpty());

        QCOMPARE(running->exitCode(), std::optional<int>(0));
        QVERIFY(!running->terminationSignal());
        QVERIFY(running->endDate() >= running->startDate());
        QVERIFY(!running->isRunning());
        QVERIFY(!running->process());

        // The whole list is compared, so the order counts as well: the file is saved, then
        // executed, then the end is reported, and nothing else is logged at this level.
        const QString url = QUrl::fromLocalFile(file).toString();
        QCOMPARE(capture->messages("debug"),
                 QStringList({"Save script to " + url, "try to execute " + url,
                              "script Arguments ended with code 0)"}));
        QVERIFY(capture->errors().isEmpty());
    }

    // The file itself is executed, so its interpreter line chooses the interpreter.
    void interpreterLineChoosesTheInterpreter() {
        ScriptExecutorManager executor;
        // The kernel starts /bin/echo with the script's path, followed by the arguments the
        // executor gave: /bin/sh, -c and the path again. The log therefore reads "path /bin/sh -c
        // path", four words with the first and last equal. The count needs a runtime path without
        // spaces.
        auto running = executor.startExecution(makeScript("#!/bin/echo\n", true)).runningScript();
        QVERIFY(running);
        QVERIFY(waitForEnd(running));
        const QString text = running->logs.value();
        const QStringList words = text.trimmed().split(' ');
        QCOMPARE(words.size(), 4);
        QCOMPARE(words[1], QStringLiteral("/bin/sh"));
        QCOMPARE(words[2], QStringLiteral("-c"));
        QCOMPARE(words[0], words[3]);
        QVERIFY(words[0].endsWith(".sh"));
    }

    void bothStreamsGoIntoOneLog() {
        ScriptExecutorManager executor;
        auto running =
            executor.startExecution(makeScript("#!/bin/sh\nprintf a\nprintf b >&2\n", true))
                .runningScript();
        QVERIFY(running);
        QVERIFY(waitForEnd(running));
        // Neither write ends in a newline, so the text also shows that nothing is inserted where
        // the stream changes.
        QCOMPARE(running->logs.value(), QStringLiteral("ab"));
    }

    void silentRunLeavesAnEmptyLogAndItsCode() {
        ScopedLogCapture capture(LogLevel::all);
        ScriptExecutorManager executor;
        auto running = executor.startExecution(makeScript("#!/bin/sh\nexit 3\n", true, "Quiet"))
                           .runningScript();
        QVERIFY(running);
        int publications = 0;
        // The handler is called once during the subscription itself, which makes the counter 1
        // before the run has ended. An end that published the empty text again would make it 2.
        auto subscription = running->logs.subscribe([&](const QString&) { ++publications; });
        QVERIFY(waitForEnd(running));
        QCOMPARE(running->logs.value(), QString());
        QCOMPARE(publications, 1); // only the current value on subscribing
        QCOMPARE(running->exitCode(), std::optional<int>(3));
        QVERIFY(capture->messages("debug").contains("script Quiet ended with code 3)"));
    }

    void newSubscriberGetsTheCurrentText() {
        ScriptExecutorManager executor;
        auto running =
            executor.startExecution(makeScript("#!/bin/sh\necho hello\n", true)).runningScript();
        QVERIFY(running);
        QVERIFY(waitForEnd(running));
        QString received;
        // The run is over, so no later output can deliver the text, and no event is handled before
        // the check: the value has to come from the subscription call itself.
        auto subscription = running->logs.subscribe([&](const QString& text) { received = text; });
        QCOMPARE(received, QStringLiteral("hello\n"));
    }

    // With keep-log off the entry goes after the end; with it on it stays, stopped, its log intact.
    void endOfRunDependsOnKeepLog_data() {
        QTest::addColumn<bool>("keep");
        QTest::newRow("keep-log off") << false;
        QTest::newRow("keep-log on") << true;
    }
    void endOfRunDependsOnKeepLog() {
        QFETCH(bool, keep);
        ScriptExecutorManager executor;
        QList<int> sizes;
        // The first size, 0, comes from subscribing and the 1 from the start. The final 0 appears
        // only when the entry is taken out at the end, so the recorded list also shows that
        // nothing was published twice.
        auto subscription = executor.runningScripts.subscribe(
            [&](const RunningScriptList& list) { sizes << int(list.size()); });
        auto running =
            executor.startExecution(makeScript("#!/bin/sh\necho done\n", keep)).runningScript();
        QVERIFY(running);
        QCOMPARE(running->keep(), keep);
        // Made after the start, so the change to running is not among the recorded signals and the
        // end is the only one left to count.
        QSignalSpy runningChanges(running.get(), &RunningScript::isRunningChanged);
        QVERIFY(waitForEnd(running));
        QCOMPARE(runningChanges.size(), 1);
        QCOMPARE(runningChanges[0][0].toBool(), false);
        if (keep) {
            // Gives a wrong removal time to happen; checking at once could pass before the entry
            // was dropped.
            QTest::qWait(100);
            QVERIFY(isListed(executor, running));
            QCOMPARE(sizes, QList<int>({0, 1}));
        } else {
            QTRY_VERIFY(!isListed(executor, running));
            QCOMPARE(sizes, QList<int>({0, 1, 0}));
        }
        // Without keep-log the entry has left the list by now, but the test's own pointer still
        // gives access to its full text.
        QCOMPARE(running->logs.value(), QStringLiteral("done\n"));
    }

    // Stopping interrupts the whole process group: the script's own children stop too.
    void stopInterruptsTheScriptAndItsChildren_data() {
        QTest::addColumn<bool>("keep");
        QTest::newRow("keep-log off") << false;
        QTest::newRow("keep-log on") << true;
    }
    void stopInterruptsTheScriptAndItsChildren() {
        QFETCH(bool, keep);
        ScopedLogCapture capture(LogLevel::all);
        ScriptExecutorManager executor;
        // The inner shell prints its own process id and then turns into sleep, which keeps that
        // id, so the log tells the test which process to watch. The outer shell waits for it and
        // would print "after" if only the child were interrupted.
        auto running =
            executor
                .startExecution(makeScript(
                    "#!/bin/sh\nsh -c 'echo $$; exec sleep 30'\necho after\n", keep, "Sleeper"))
                .runningScript();
        QVERIFY(running);
        QTRY_VERIFY(running->logs.value().endsWith('\n'));
        bool ok = false;
        const qint64 sleepPid = running->logs.value().trimmed().toLongLong(&ok);
        QVERIFY(ok && sleepPid > 0);
        // The shell catches SIGINT and acts on it only at its next step, which an exec would
        // skip: interrupt once the sleep really runs.
        QTRY_COMPARE(processName(sleepPid), QByteArray("sleep"));

        QSignalSpy runningChanges(running.get(), &RunningScript::isRunningChanged);
        executor.stop(running);
        // After stop the run counts as not running and gives its process away, yet it stays
        // listed: the entry goes, if at all, only when the process has really ended. No event is
        // handled between the stop and these checks.
        QVERIFY(!running->isRunning());
        QVERIFY(!running->process());
        QVERIFY(isListed(executor, running));
        QCOMPARE(runningChanges.size(), 1);

        QVERIFY(waitForEnd(running));
        QCOMPARE(running->terminationSignal(), std::optional<int>(SIGINT));
        QVERIFY(running->wasStopped());
        QTRY_VERIFY(processIsGone(sleepPid));
        QVERIFY(!running->logs.value().contains("after"));
        // For a run ended by a signal, the code in this message is the signal's number; SIGINT is
        // 2.
        QVERIFY(capture->messages("debug").contains("script Sleeper ended with code 2)"));
        QCOMPARE(runningChanges.size(), 2); // the end assigns it again
        if (keep) {
            QTest::qWait(50);
            QVERIFY(isListed(executor, running));
        } else {
            QTRY_VERIFY(!isListed(executor, running));
        }
    }

    // A script that ignores SIGINT goes on after a stop, shown stopped; its end follows.
    void stoppedScriptThatIgnoresTheInterruptGoesOn_data() {
        QTest::addColumn<bool>("keep");
        QTest::newRow("keep-log off") << false;
        QTest::newRow("keep-log on") << true;
    }
    void stoppedScriptThatIgnoresTheInterruptGoesOn() {
        QFETCH(bool, keep);
        ScriptExecutorManager executor;
        // An ignored signal stays ignored in the programs a shell starts, so the interrupt sent to
        // the group does not cut the sleep short either, and the script reaches "done" with exit
        // code 0.
        auto running = executor
                           .startExecution(makeScript(
                               "#!/bin/sh\ntrap '' INT\necho ready\nsleep 1\necho done\n", keep))
                           .runningScript();
        QVERIFY(running);
        QTRY_COMPARE(running->logs.value(), QStringLiteral("ready\n"));
        executor.stop(running);
        QVERIFY(!running->isRunning());
        QVERIFY(isListed(executor, running));
        // Stopped but not ended: the two states differ here for about a second. The output written
        // in that time must still reach the log.
        QVERIFY(!running->hasEnded());
        QVERIFY(waitForEnd(running));
        QCOMPARE(running->exitCode(), std::optional<int>(0));
        QCOMPARE(running->logs.value(), QStringLiteral("ready\ndone\n"));
        if (keep) {
            QTest::qWait(50);
            QVERIFY(isListed(executor, running));
        } else {
            QTRY_VERIFY(!isListed(executor, running));
        }
    }

    // A script stopped by job control still ends when it is stopped by the user.
    void stopEndsAScriptThatIsSuspended() {
        ScriptExecutorManager executor;
        auto running = executor
                           .startExecution(makeScript(
                               "#!/bin/sh\necho ready\nkill -STOP $$\necho resumed\n", true))
                           .runningScript();
        QVERIFY(running);
        // Read before the stop, since process() gives null afterwards.
        const qint64 pid = running->process()->processId();
        QTRY_COMPARE(processState(pid), QByteArray("T"));
        // A suspended process does not act on SIGINT until it is continued, so the run can end
        // only if stopping also wakes it. That "resumed" is missing from the log shows that the
        // interrupt took effect before the shell's next command.
        executor.stop(running);
        QVERIFY(waitForEnd(running));
        QCOMPARE(running->terminationSignal(), std::optional<int>(SIGINT));
        QCOMPARE(running->logs.value(), QStringLiteral("ready\n"));
    }

    void removeStopsAndUnlists() {
        ScriptExecutorManager executor;
        auto running =
            executor.startExecution(makeScript("#!/bin/sh\nexec sleep 30\n", true)).runningScript();
        QVERIFY(running);
        QTRY_COMPARE(processName(running->process()->processId()), QByteArray("sleep"));
        // A second entry, to show that removing one run leaves the others listed and running to
        // their own end.
        auto other =
            executor.startExecution(makeScript("#!/bin/sh\necho other\n", true)).runningScript();
        QVERIFY(other);
        int notifications = 0;
        auto subscription =
            executor.runningScripts.subscribe([&](const RunningScriptList&) { ++notifications; });
        executor.remove(running);
        QCOMPARE(notifications, 2); // the current value, then one change
        QCOMPARE(executor.runningScripts.value(), RunningScriptList{other});
        QVERIFY(!running->isRunning());
        // The entry is out of the list, but the run object goes on being told of its process, so
        // its end and signal can still be read through the pointer.
        QVERIFY(waitForEnd(running));
        QCOMPARE(running->terminationSignal(), std::optional<int>(SIGINT));
        QVERIFY(waitForEnd(other));
        QCOMPARE(executor.runningScripts.value(), RunningScriptList{other});
    }

    void everyRunGetsANewFolderAndFile() {
        ScriptExecutorManager executor;
        auto script = makeScript("#!/bin/sh\necho \"$3\"\n", true);
        auto first = executor.startExecution(script).runningScript();
        // Started before any event is handled, so the first run's end has not been dealt with yet
        // and its folder cannot simply be reused.
        auto second = executor.startExecution(script).runningScript();
        QVERIFY(first && second);
        QVERIFY(waitForEnd(first) && waitForEnd(second));
        const QString a = first->logs.value().trimmed(), b = second->logs.value().trimmed();
        QVERIFY(QFileInfo(a).absolutePath() != QFileInfo(b).absolutePath());
        QVERIFY(QFileInfo(a).fileName() != QFileInfo(b).fileName());
        QVERIFY(!QFileInfo::exists(a) && !QFileInfo::exists(b));
    }

    void linkedScriptRunsTheFilesCurrentText() {
        QTemporaryDir dir;
        const QString path = dir.filePath("linked.sh");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho linked v1\n");
        file.close();
        auto script = makeScript("#!/bin/sh\necho stored\n", true);
        const auto bookmark = Bookmark::create(path);
        QVERIFY(bookmark);
        // The link is made while the file says v1, and the file is rewritten before the start.
        // "linked v2" in the log shows that the file is read at the start; "linked v1" would mean
        // a copy taken when linking, and "stored" the script's own text.
        script->setBookmark(*bookmark);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("#!/bin/sh\necho linked v2\n");
        file.close();

        ScriptExecutorManager executor;
        auto running = executor.startExecution(script).runningScript();
        QVERIFY(running);
        QVERIFY(waitForEnd(running));
        QCOMPARE(running->logs.value(), QStringLiteral("linked v2\n"));
    }

    void renamedScriptIsReportedUnderItsNewName() {
        ScopedLogCapture capture(LogLevel::all);
        ScriptExecutorManager executor;
        auto script = makeScript("#!/bin/sh\nsleep 0.2\n", true, "Original");
        auto running = executor.startExecution(script).runningScript();
        QVERIFY(running);
        // The run took its name at the start and keeps it, whereas the message about the end asks
        // the script for its current name. The rename comes before any event is handled, so it
        // always precedes the reported end.
        script->setName("Renamed");
        QVERIFY(waitForEnd(running));
        QCOMPARE(running->name(), QStringLiteral("Original"));
        QVERIFY(capture->messages("debug").contains("script Renamed ended with code 0)"));
    }

    // A character split between two writes is kept whole, on either stream.
    void characterSplitAcrossReadsIsKept() {
        ScriptExecutorManager executor;
        // The first printf writes x and two of the euro sign's three bytes (342 202), and the
        // third (254) follows after the pause. Standard error does the same with the two bytes of
        // an e with acute accent (303, 251). Published text must stop before the unfinished
        // character, which is why "x" alone has to be seen.
        auto running = executor
                           .startExecution(makeScript("#!/bin/sh\n"
                                                      "printf 'x\\342\\202'\nsleep 0.3\n"
                                                      "printf '\\254\\n'\n"
                                                      "printf '\\303' >&2\nsleep 0.3\n"
                                                      "printf '\\251' >&2\n",
                                                      true))
                           .runningScript();
        QVERIFY(running);
        QList<QString> seen;
        bool offMainThread = false;
        auto subscription = running->logs.subscribe([&](const QString& text) {
            seen << text;
            offMainThread |= QThread::currentThread() != qApp->thread();
        });
        connect(running.get(), &RunningScript::isRunningChanged, this,
                [&] { offMainThread |= QThread::currentThread() != qApp->thread(); });
        QVERIFY(waitForEnd(running));
        QCOMPARE(running->logs.value(), QString::fromUtf8("x\xe2\x82\xac\n\xc3\xa9"));
        QVERIFY(seen.contains(QStringLiteral("x"))); // the halves really arrived apart
        QVERIFY(!offMainThread);
    }

    // Binary output: nothing valid is lost, the rest becomes U+FFFD, as when decoded whole.
    void binaryOutputIsDecodedLikeTheWhole_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray mixed("text \xff\xfe mid \xc3\xa9 \xe2\x82\xac end ");
        // Appended on its own because a string literal given to QByteArray ends at its first zero
        // byte. The two bytes after it begin a four-byte character that never gets finished, so
        // the text ends in the middle of one.
        mixed.append('\0');
        mixed.append("\xf0\x9f");
        QTest::newRow("mixed") << mixed;
        QByteArray random(1 << 20, Qt::Uninitialized);
        // The fixed seed gives the same bytes on each run of the test, so a failure can be
        // repeated. The generator fills 32-bit words, hence the size divided by 4: 1048576 bytes
        // are 262144 words.
        QRandomGenerator generator(42);
        generator.fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
        QTest::newRow("random megabyte") << random;
        QByteArray text;
        // Each line is 16 bytes long, so the loop stops after 37500 lines at exactly 600000 bytes.
        while (text.size() < 600000) {
            text += "h\xc3\xa9llo \xe2\x82\xac \xf0\x9f\x98\x80\n";
        }
        QTest::newRow("multi-byte text") << text;
    }
    void binaryOutputIsDecodedLikeTheWhole() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("data.bin");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ScriptExecutorManager executor;
        // The pieces in which cat's output arrives are not under the test's control, and the
        // result must not depend on where they are cut.
        auto running = executor.startExecution(makeScript("#!/bin/sh\ncat '" + path + "'\n", true))
                           .runningScript();
        QVERIFY(running);
        QVERIFY(waitForEnd(running));
        QCOMPARE(running->logs.value(), decodeWhole(bytes));
    }

    // The raw chunks carry every byte of each stream unchanged, in the order written, all of
    // them before the end. The script waits for the test to have seen each piece before it
    // writes the next one to the other stream, so the order across the two is known.
    void rawChunksKeepEveryByteInOrder() {
        QTemporaryDir dir;
        QByteArray big(1 << 20, Qt::Uninitialized);
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
        QFile file(dir.filePath("big.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(big);
        file.close();
        // Holds the script until the test creates the numbered file: step 1 waits for go1 in the
        // temporary folder. The file is looked for in a loop, as the script's output is what is
        // being tested and should carry nothing else.
        const QString wait = QStringLiteral("while [ ! -e '%1/go%2' ]; do sleep 0.01; done\n");
        const QString content = "#!/bin/sh\nprintf 'one\\000\\377'\n" +
                                wait.arg(dir.path()).arg(1) + "printf 'two\\302' >&2\n" +
                                wait.arg(dir.path()).arg(2) + "cat '" + file.fileName() + "'\n" +
                                wait.arg(dir.path()).arg(3) + "printf 'three\\n' >&2\n";
        ScriptExecutorManager executor;
        auto running = executor.startExecution(makeScript(content, true)).runningScript();
        QVERIFY(running);
        QByteArray out;
        QByteArray err;
        QList<OutputStream> order;
        bool offMainThread = false;
        // Filled in when the end is signalled and compared with the totals at the close: 1048581
        // bytes of standard output and 10 of standard error, 1048591 together. A chunk delivered
        // after the end would make the two differ.
        qsizetype bytesAtEnd = -1;
        connect(running.get(), &RunningScript::outputReceived, this,
                [&](OutputStream stream, const QByteArray& bytes) {
                    offMainThread |= QThread::currentThread() != qApp->thread();
                    (stream == OutputStream::standardOutput ? out : err) += bytes;
                    // Notes only changes of stream, so the megabyte counts once however many
                    // chunks it comes in, and the expected order has just four entries.
                    if (order.isEmpty() || order.last() != stream) {
                        order << stream;
                    }
                });
        connect(running.get(), &RunningScript::ended, this,
                [&] { bytesAtEnd = out.size() + err.size(); });
        auto go = [&](int step) {
            QFile(dir.filePath("go%1").arg(step)).open(QIODevice::WriteOnly);
        };
        // The length is given because the text contains a zero byte, at which a plain literal
        // would end: "one", the zero and \377 make 5 bytes.
        QTRY_COMPARE(out, QByteArray("one\0\377", 5));
        go(1);
        QTRY_COMPARE(err, QByteArray("two\302"));
        go(2);
        QTRY_COMPARE(out.size(), qsizetype(5 + big.size()));
        go(3);
        QVERIFY(waitForEnd(running));
        QCOMPARE(out, QByteArray("one\0\377", 5) + big);
        QCOMPARE(err, QByteArray("two\302three\n"));
        QCOMPARE(bytesAtEnd, out.size() + err.size());
        QCOMPARE(order,
                 (QList<OutputStream>{OutputStream::standardOutput, OutputStream::standardError,
                                      OutputStream::standardOutput, OutputStream::standardError}));
        QVERIFY(!offMainThread);
    }

    // Output written by the script's children after its end still arrives while the entry
    // lives; the end itself does not wait for them.
    void outputAfterTheEndStillArrives() {
        ScriptExecutorManager executor;
        auto running =
            executor
                .startExecution(makeScript("#!/bin/sh\necho first\n(sleep 1; echo late) &\n", true))
                .runningScript();
        QVERIFY(running);
        QVERIFY(waitForEnd(running));
        QCOMPARE(running->logs.value(), QStringLiteral("first\n"));
        QTRY_COMPARE(running->logs.value(), QStringLiteral("first\nlate\n"));

        // Without keep-log the entry goes at the end although a child still holds the pipes.
        auto dropped =
            executor.startExecution(makeScript("#!/bin/sh\n(sleep 3; echo late) &\n", false))
                .runningScript();
        QVERIFY(dropped);
        QElapsedTimer timer;
        timer.start();
        QTRY_VERIFY(!isListed(executor, dropped));
        // The child keeps the pipes open for 3 seconds, and QTRY_VERIFY alone would wait up to 5,
        // so it would also pass if the entry went only when the pipes closed. The time limit rules
        // that out.
        QVERIFY(timer.elapsed() < 2500);
        std::weak_ptr<RunningScript> weak = dropped;
        // Drops the test's own pointer and then handles what is still queued. If the weak pointer
        // has not expired after that, something still holds the ended run.
        dropped.reset();
        QCoreApplication::processEvents();
        QVERIFY(weak.expired()); // its child's late write will meet a closed pipe, harmlessly
    }

    // The pipes are read while the main thread is busy, into the log file at once, but what
    // waits for the main thread is bounded: the child then waits on its full pipe, as in a
    // terminal, and goes on once the main thread takes the output; nothing is lost.
    void busyMainThreadHoldsBackTheWriterWithoutLoss() {
        ScriptExecutorManager executor;
        executor.setLogTailBytes(8 * 1024 * 1024);
        auto running = executor
                           .startExecution(makeScript(
                               "#!/bin/sh\nhead -c 30000000 /dev/zero | tr '\\0' a\n", true))
                           .runningScript();
        QVERIFY(running);
        const QString file = running->logFilePath();
        QVERIFY(!file.isEmpty());
        // No event is processed here: only the reader thread takes from the pipes.
        QElapsedTimer timer;
        timer.start();
        // Sleeps instead of waiting with events, so that the main thread really takes nothing and
        // the file can grow only through the reader.
        while (QFileInfo(file).size() < 256 * 1024 && timer.elapsed() < 10000) {
            QThread::msleep(10);
        }
        QVERIFY(QFileInfo(file).size() >= 256 * 1024);
        // Proves that reading stops (a wait for something that must not happen).
        QThread::msleep(300);
        QVERIFY2(QFileInfo(file).size() < 8 * 1024 * 1024,
                 qPrintable(QString::number(QFileInfo(file).size())));
        QVERIFY(running->isRunning());
        QVERIFY(waitForEnd(running));
        QCOMPARE(QFileInfo(file).size(), qint64(30000000));
        const QString log = running->logs.value();
        QVERIFY(log.size() <= running->tailLength());
        // What was dropped from the front and what is still kept must add up to the whole output,
        // 30000000 characters, however the pieces were cut.
        QCOMPARE(running->droppedLength() + log.size(), qsizetype(30000000));
        QCOMPARE(running->droppedBytes(), qint64(running->droppedLength()));
        QVERIFY(log.count(QLatin1Char('a')) == log.size());
    }

    // A handler that keeps its chunks for later (as the run history's writer thread does)
    // holds them: while it holds too much, reading stops and the script waits on its full
    // pipe, with or without a text log; once it lets go, the run goes on and nothing is lost.
    void heldChunksHoldBackTheWriterWithoutLoss_data() {
        QTest::addColumn<bool>("textLog");
        QTest::newRow("text log") << true;
        QTest::newRow("raw chunks only") << false;
    }
    void heldChunksHoldBackTheWriterWithoutLoss() {
        QFETCH(bool, textLog);
        QTemporaryDir dir;
        const QString progress = dir.filePath("progress");
        constexpr int mebibytes = 64;
        ScriptExecutorManager executor;
        executor.setLogTailBytes(1024 * 1024);
        executor.setKeepsLogText(textLog);
        auto running = executor
                           .startExecution(makeScript(
                               QStringLiteral("#!/bin/sh\ni=0\nwhile [ $i -lt %1 ]; do\n"
                                              "  head -c 1048576 /dev/zero\n  i=$((i+1))\n"
                                              "  echo $i > '%2'\ndone\n")
                                   .arg(mebibytes)
                                   .arg(progress),
                               true))
                           .runningScript();
        QVERIFY(running);
        // Each entry stands for bytes that the handler says it still keeps; destroying the entry
        // gives them back. Clearing the vector further down is therefore what lets the script go
        // on.
        std::vector<OutputBacklog::Hold> holds;
        bool holding = true;
        qint64 received = 0;
        qint64 zeros = 0;
        connect(running.get(), &RunningScript::outputReceived, this,
                [&](OutputStream, const QByteArray& bytes) {
                    received += bytes.size();
                    zeros += bytes.count('\0');
                    if (holding) {
                        holds.push_back(running->holdOutput(bytes.size()));
                    }
                });
        const auto written = [&] { return readAll(progress).trimmed().toInt(); };
        // Until the script stops getting further (events flow meanwhile: the main thread is
        // not what holds it back).
        int last = -1;
        // The condition remembers the count of its previous call and holds only if two calls in a
        // row see the same one. Calls too close together would take a short pause for a
        // standstill, and the minimum of 8 MiB received keeps a slow start from counting as one.
        QVERIFY(waitUntil(
            [&] {
                const int now = written();
                const bool still = now > 0 && now == last && received >= 8 * 1024 * 1024;
                last = now;
                return still;
            },
            30000, 1000));
        // Proves that it does not go on (a wait for something that must not happen).
        QTest::qWait(1000);
        QCOMPARE(written(), last);
        // 8 MiB held, one chunk beyond, and what the pipe holds.
        QVERIFY2(last < 16, qPrintable(QString::number(last)));
        QVERIFY2(received <= 9 * 1024 * 1024, qPrintable(QString::number(received)));
        QVERIFY(running->isRunning());
        // Reset before the vector is cleared, so that chunks arriving from now on are not held
        // again and the script cannot be stopped a second time.
        holding = false;
        holds.clear();
        QVERIFY(waitForEnd(running, 30000));
        QCOMPARE(running->exitCode(), std::optional<int>(0));
        QCOMPARE(received, qint64(mebibytes) << 20);
        QCOMPARE(zeros, received);
        QCOMPARE(written(), mebibytes);
        if (textLog) {
            // A zero byte decodes to one character, so dropped and kept text together are as long
            // as the output: 64 MiB, or 67108864 characters.
            QCOMPARE(running->droppedLength() + running->logs.value().size(), qsizetype(mebibytes)
                                                                                  << 20);
        } else {
            // With the text log switched off nothing counts as dropped either, although all the
            // raw chunks were delivered.
            QCOMPARE(running->logs.value(), QString());
            QCOMPARE(running->droppedLength(), qsizetype(0));
        }
    }

    // The whole output, raw and in read order, goes to a private file in the cache folder (not
    // the small runtime folder); the entry keeps only the end of it. The file goes with the entry.
    void logFileHoldsTheWholeOutput() {
        ScriptExecutorManager executor;
        executor.setLogTailBytes(64 * 1024);
        auto running = executor
                           .startExecution(makeScript("#!/bin/sh\nprintf 'start\\377\\n'\n"
                                                      "seq 1 100000\necho err >&2\n",
                                                      true))
                           .runningScript();
        QVERIFY(running);
        const QString file = running->logFilePath();
        QVERIFY(file.endsWith(".log"));
        QCOMPARE(QFileInfo(file).absolutePath(), cache.path() + "/io.tarnwick.Tarnwick/logs");
        QCOMPARE(modeOf(file), mode_t(0600));
        QCOMPARE(modeOf(QFileInfo(file).absolutePath()), mode_t(0700));
        QVERIFY(waitForEnd(running));
        QByteArray expected("start\377\n");
        for (int i = 1; i <= 100000; ++i) {
            expected += QByteArray::number(i) + '\n';
        }
        // Standard error's line is where it was read among the chunks of standard output.
        QByteArray written = readAll(file);
        // The place of the standard error line among the other chunks depends on the reads, so it
        // is found, cut out and the rest compared with the pure standard output. It is then added
        // to the expected bytes, so that the sizes below count it too: 588902 plus 4 is 588906.
        const qsizetype err = written.indexOf("err\n");
        QVERIFY(err >= 0);
        QCOMPARE(written.remove(err, 4), expected);
        expected += "err\n";
        const auto status = running->logFileStatus();
        QCOMPARE(status.bytesWritten, qint64(expected.size()));
        QCOMPARE(int(status.state), int(OutputCapture::LogFileStatus::State::writing));
        const QString log = running->logs.value();
        // A QString takes two bytes a character, so 32768 characters fill the 64 KiB set above.
        // The text may be shorter than that, but must not shrink to almost nothing.
        QVERIFY(log.size() <= 32 * 1024);
        QVERIFY(log.size() >= 8 * 1024);
        QVERIFY(log.startsWith(QString::number(log.section('\n', 0, 0).toInt()) + '\n'));
        QVERIFY(log.contains("99999\n100000\n"));
        const QString whole = decodeWhole(readAll(file));
        // The dropped length counts decoded characters, so it is checked against the decoded file
        // and not against its size in bytes.
        QCOMPARE(running->droppedLength() + log.size(), whole.size());
        QVERIFY(whole.endsWith(log));
        // The kept text is plain ASCII, one byte a character. The invalid byte near the start has
        // been dropped, and it is counted as the replacement character's three UTF-8 bytes instead
        // of the one byte in the file, which gives the 2 extra.
        QCOMPARE(running->droppedBytes(), qint64(expected.size() - log.size()) + 2); // U+FFFD
        // Removing the entry removes its file.
        executor.remove(running);
        // Checked without handling events: the file is gone when remove returns.
        QVERIFY(!QFileInfo::exists(file));
    }

    // A run without keep-log loses its file with its entry at the end; at the executor's end
    // (the program's) the files of entries not kept go, a kept one stays.
    void logFilesGoWithTheirEntries() {
        QString dropped, keptFile, runningFile;
        pid_t goingPid = -1;
        {
            // The inner block is the executor's whole life. The paths and the process id are
            // copied to variables outside it, since the runs' own pointers end with the block as
            // well.
            ScriptExecutorManager executor;
            auto once = executor.startExecution(makeScript("#!/bin/sh\necho once\n", false))
                            .runningScript();
            QVERIFY(once);
            dropped = once->logFilePath();
            QTRY_VERIFY(!isListed(executor, once));
            QVERIFY(!QFileInfo::exists(dropped));
            auto kept =
                executor.startExecution(makeScript("#!/bin/sh\necho kept\n", true)).runningScript();
            auto going = executor.startExecution(makeScript("#!/bin/sh\nexec sleep 30\n", false))
                             .runningScript();
            QVERIFY(kept && going);
            keptFile = kept->logFilePath();
            runningFile = going->logFilePath();
            QVERIFY(waitForEnd(kept));
            QVERIFY(QFileInfo::exists(runningFile));
            QVERIFY(QFileInfo::exists(keptFile));
            goingPid = pid_t(going->process()->processId());
        }
        QVERIFY(!QFileInfo::exists(runningFile));
        // The executor leaves a child that still runs running, as the program's end does.
        ::kill(goingPid, SIGKILL);
        int status = 0;
        // Nothing else collects this child once the executor is gone. Left as a zombie it would
        // make noDescriptorThreadOrZombieIsLeft fail, which expects the test process to have no
        // child at all.
        QCOMPARE(::waitpid(goingPid, &status, 0), goingPid);
        QCOMPARE(readAll(keptFile), QByteArray("kept\n"));
        QCOMPARE(modeOf(keptFile), mode_t(0600));
    }

    // A file that reaches its limit stops there and says so; the run and its tail go on.
    void logFileStopsAtItsLimit() {
        ScopedLogCapture capture(LogLevel::all);
        ScriptExecutorManager executor;
        executor.setLogFileLimit(100000);
        auto running =
            executor.startExecution(makeScript("#!/bin/sh\nseq 1 100000\n", true)).runningScript();
        QVERIFY(running);
        QVERIFY(waitForEnd(running));
        const QByteArray file = readAll(running->logFilePath());
        QByteArray whole;
        for (int i = 1; i <= 100000; ++i) {
            whole += QByteArray::number(i) + '\n';
        }
        // The cut is made at the exact byte, not at a line's end. The numbers up to 9999 take
        // 48888 bytes and each later one 6, so the file stops after 8518 of those and four digits
        // of 18518.
        QCOMPARE(file, whole.first(100000));
        const auto status = running->logFileStatus();
        QCOMPARE(int(status.state), int(OutputCapture::LogFileStatus::State::limited));
        QCOMPARE(status.bytesWritten, qint64(file.size()));
        QVERIFY(running->logs.value().endsWith("99999\n100000\n"));
        // The journal is told once, naming the file.
        const QStringList errors = capture->errors();
        // More output keeps coming long after the limit is reached, and still only one error may
        // be logged.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(running->logFilePath()) && errors[0].contains("100000 bytes"),
                 qPrintable(errors[0]));
    }

    // The first stop interrupts; a run that goes on is offered a forced stop after the delay,
    // which terminates the group and kills it after the second delay. Nothing of the group is
    // left, and the run is labelled killed. A removed entry is forced without being asked.
    void ignoredStopCanBeForced_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("removeInstead");
        // The interrupt ends the current sleep but only makes the shell print "caught" and go on
        // with its loop. SIGTERM is not trapped here, so the first forced signal, 15, ends this
        // script.
        const QString traps = "#!/bin/sh\ntrap 'echo caught' INT\necho ready\n"
                              "while :; do sleep 0.05; done\n";
        // Both signals are ignored, also by each sleep the loop starts, so only SIGKILL, 9, is
        // left to end the group.
        const QString ignores = "#!/bin/sh\ntrap '' INT TERM\necho ready\n"
                                "while :; do sleep 0.05; done\n";
        QTest::newRow("traps SIGINT") << traps << 15 << false;
        QTest::newRow("ignores SIGINT and SIGTERM") << ignores << 9 << false;
        QTest::newRow("ignores both, removed") << ignores << 9 << true;
    }
    void ignoredStopCanBeForced() {
        QFETCH(QString, content);
        QFETCH(int, signal);
        QFETCH(bool, removeInstead);
        ScriptExecutorManager executor;
        // The first delay runs from the stop to the offer of force, the second from SIGTERM to
        // SIGKILL. Both are cut to 200 ms to keep the test short.
        executor.setStopDelays(200, 200);
        auto running = executor.startExecution(makeScript(content, true)).runningScript();
        QVERIFY(running);
        // The script leads its own process group, so its process id is also the group's number. It
        // is taken now because stop and remove make process() null.
        const pid_t group = pid_t(running->process()->processId());
        QTRY_VERIFY(running->logs.value().contains("ready"));
        QSignalSpy stopChanges(running.get(), &RunningScript::stopStateChanged);
        if (removeInstead) {
            executor.remove(running);
            QVERIFY(!isListed(executor, running));
            QVERIFY(waitForEnd(running));
            QCOMPARE(stopChanges.count(), 1); // forced without an offer: no entry to offer it
        } else {
            executor.stop(running);
            QVERIFY(!running->isRunning());
            QVERIFY(!running->canForceStop());
            QTRY_VERIFY(running->canForceStop());
            QCOMPARE(stopChanges.count(), 1);
            QVERIFY(!running->hasEnded());
            QVERIFY(!groupIsGone(group));
            if (signal == 15) {
                QTRY_VERIFY(running->logs.value().contains("caught"));
            }
            executor.stop(running); // the second stop forces
            QVERIFY(!running->canForceStop());
            QVERIFY(waitForEnd(running));
        }
        QCOMPARE(running->terminationSignal(), std::optional<int>(signal));
        QVERIFY(running->wasForced());
        // Waits, because the run's end is that of the script itself, and other members of the
        // group may take a moment longer to disappear.
        QTRY_VERIFY(groupIsGone(group));
    }

    // A run that ends in time after its stop is never offered a forced stop.
    void stopThatWorksOffersNothing() {
        ScriptExecutorManager executor;
        executor.setStopDelays(100, 100);
        auto running =
            executor.startExecution(makeScript("#!/bin/sh\necho ready\nexec sleep 30\n", true))
                .runningScript();
        QVERIFY(running);
        QTRY_VERIFY(running->logs.value().contains("ready"));
        QSignalSpy stopChanges(running.get(), &RunningScript::stopStateChanged);
        executor.stop(running);
        QVERIFY(waitForEnd(running));
        // Proves that no offer comes later (a wait for something that must not happen).
        QTest::qWait(300);
        QVERIFY(stopChanges.isEmpty());
        QVERIFY(!running->canForceStop());
        QVERIFY(!running->wasForced());
        QCOMPARE(running->terminationSignal(), std::optional<int>(SIGINT));
    }

    // The empty script is refused by the executor before a file exists. In the other rows the file
    // is written and the system refuses to execute it: ENOEXEC without an interpreter line, ENOENT
    // when the interpreter is missing, although the script's own file exists, and EACCES when it
    // is a folder.
    void badScriptsFailAndListNothing_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("fileWritten");
        QTest::addColumn<QString>("reason"); // the failed entry's log
        const QString noLine =
            "This script has no interpreter line, such as #!/bin/sh, so it cannot be run.";
        QTest::newRow("empty") << QString() << "ExecutorManagerError" << 1 << false
                               << "The script is empty.";
        QTest::newRow("single blank") << " "
                                      << "NSPOSIXErrorDomain" << ENOEXEC << true << noLine;
        QTest::newRow("no interpreter line") << "echo hello\n"
                                             << "NSPOSIXErrorDomain" << ENOEXEC << true << noLine;
        QTest::newRow("missing interpreter")
            << "#!/nonexistent/interpreter\necho hi\n"
            << "NSPOSIXErrorDomain" << ENOENT << true
            << "The interpreter /nonexistent/interpreter named on the first line does not exist.";
        QTest::newRow("interpreter is a folder")
            << "#!/tmp\necho hi\n"
            << "NSPOSIXErrorDomain" << EACCES << true
            << "The interpreter /tmp named on the first line cannot be executed.";
    }
    void badScriptsFailAndListNothing() {
        QFETCH(QString, content);
        QFETCH(QString, domain);
        QFETCH(int, code);
        QFETCH(bool, fileWritten);
        QFETCH(QString, reason);
        ScopedLogCapture capture(LogLevel::all);
        ScriptExecutorManager executor;
        int notifications = 0;
        auto subscription =
            executor.runningScripts.subscribe([&](const RunningScriptList&) { ++notifications; });
        int startsReported = 0;
        connect(&executor, &ScriptExecutorManager::runStarted, this, [&] { ++startsReported; });
        const QStringList foldersBefore = runFolders();

        const ExecutionResult result = executor.startExecution(makeScript(content));
        QVERIFY(!result.ok());
        QVERIFY(!result.runningScript());
        QCOMPARE(result.error().domain, domain);
        QCOMPARE(result.error().code, code);
        QVERIFY(!result.error().description.isEmpty());
        QCOMPARE(executor.runningScripts.value().size(), 0);
        // The one notification is the current value on subscribing. Failed starts have a list of
        // their own, so the list of runs publishes nothing, neither now nor when the failed entry
        // is removed below.
        QCOMPARE(notifications, 1);
        // Shown apart from the runs: one entry that never ran, and no start reported.
        QCOMPARE(startsReported, 0);
        QCOMPARE(executor.failedStarts.value().size(), 1);
        const RunningScriptPtr failed = executor.failedStarts.value().first();
        QCOMPARE(result.failedStart(), failed);
        QVERIFY(failed->neverStarted());
        QVERIFY(failed->hasEnded());
        QVERIFY(!failed->isRunning());
        QCOMPARE(failed->logs.value(), reason);
        QCOMPARE(RunOutcome::of(*failed).state(), RunOutcome::State::notStarted);
        QCOMPARE(RunOutcome::of(*failed).text(), "Could not start: " + reason);
        QVERIFY(executor.lists(failed));
        // The same remove that serves runs also takes out an entry that never had a process.
        executor.remove(failed);
        QVERIFY(executor.failedStarts.value().isEmpty());
        QCOMPARE(notifications, 1);

        const QStringList debug = capture->messages("debug");
        QVERIFY(capture->errors().isEmpty());
        const int newFolders = int(runFolders().size() - foldersBefore.size());
        // A script refused as empty leaves no trace at all, not even the record of saving a file.
        if (!fileWritten) {
            QCOMPARE(newFolders, 0);
            QVERIFY(debug.isEmpty());
            return;
        }
        // The file was written, and went with its folder when the start failed.
        QCOMPARE(newFolders, 0);
        QCOMPARE(debug.size(), 2);
        QVERIFY(debug[0].startsWith("Save script to file://"));
        // The failed start does not tell its file's path, so it is recovered from the log record
        // by cutting off the fixed words in front of the URL.
        const QString file =
            QUrl(debug[0].mid(QStringLiteral("Save script to ").size())).toLocalFile();
        QCOMPARE(debug[1], "try to execute " + QUrl::fromLocalFile(file).toString());
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!QFileInfo::exists(QFileInfo(file).absolutePath()));
    }

    // Only starts that the user would otherwise not see are listed: the command line is told
    // itself, and a start that the script's options ignore is no failure.
    void failedStartsListedOnlyWhereUnseen() {
        ScriptExecutorManager executor;
        const ScriptPtr broken = makeScript("echo hello\n");
        RunContext context;
        context.origin = RunOrigin::commandLine;
        QVERIFY(!executor.startExecution(broken, context));
        QVERIFY(executor.failedStarts.value().isEmpty());
        context.origin = RunOrigin::hotkey;
        // The script still has no interpreter line, yet the reason reported is the folder: the
        // options are checked before the script is tried.
        context.workingFolder = "/nonexistent-tarnwick-folder";
        const ExecutionResult badFolder = executor.startExecution(broken, context);
        QVERIFY(!badFolder);
        QCOMPARE(executor.failedStarts.value().size(), 1);
        QCOMPARE(badFolder.failedStart()->logs.value(),
                 QString::fromUtf8("The script couldn't be started as its options say. The working "
                                   "folder \u201C/nonexistent-tarnwick-folder\u201D does not "
                                   "exist."));

        const ScriptPtr sleeper = makeScript("#!/bin/sh\nexec sleep 30\n");
        // A fresh context clears the missing folder and the origin, which would otherwise make
        // these starts fail for the earlier reason.
        context = RunContext{};
        context.policy = ScriptOptions::Policy::ignoreNew;
        const RunningScriptPtr first = executor.startExecution(sleeper, context).runningScript();
        QVERIFY(first);
        const ExecutionResult ignored = executor.startExecution(sleeper, context);
        QCOMPARE(ignored.error().code, int(ExecutorManagerError::startIgnored));
        QVERIFY(!ignored.failedStart());
        // Still the one entry of the missing folder; the ignored start has added none.
        QCOMPARE(executor.failedStarts.value().size(), 1);
        // Ends the sleeper and waits for it, so that no child of this test is left for the ones
        // that follow.
        executor.stop(first);
        QVERIFY(waitUntil([&] { return first->hasEnded(); }, 10000));
    }

    void temporaryFolderThatCannotBeCreated() {
        ScopedLogCapture capture(LogLevel::all);
        ScriptExecutorManager executor;
        // Set after the executor was built, so the failure shows that the folder is looked up at
        // each start. The variable is put back straight after the call, before any check that
        // could leave the function early.
        qputenv("XDG_RUNTIME_DIR", "/nonexistent-tarnwick-runtime");
        const ExecutionResult result = executor.startExecution(makeScript("#!/bin/sh\necho x\n"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().domain, QStringLiteral("ExecutorManagerError"));
        QCOMPARE(result.error().code, 2);
        QCOMPARE(executor.runningScripts.value().size(), 0);
        const QStringList errors = capture->errors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("tempraryFile():"), qPrintable(errors[0]));
        QVERIFY(capture->messages("debug").isEmpty());
    }

    // A failed write is passed on unchanged; neither the run's folder nor a partial file is left.
    void writeFailureIsPassedToTheCaller() {
        ScriptExecutorManager executor;
        const QStringList foldersBefore = runFolders();
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the limit raises SIGXFSZ, whose default action would end the test program.
        // Ignored, the write fails with EFBIG instead, and that is the error expected here. It has
        // to be in place before the limit is lowered.
        auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved;
        // Only the soft limit is lowered, because an ordinary process may raise that one again but
        // not a lowered hard limit. Both settings are undone before the first check, as the limit
        // also covers files that the test program itself writes.
        tiny.rlim_cur = 4;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
        const ExecutionResult result =
            executor.startExecution(makeScript("#!/bin/sh\necho too long for the limit\n"));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().domain, QStringLiteral("NSPOSIXErrorDomain"));
        QCOMPARE(result.error().code, EFBIG);
        QVERIFY(executor.runningScripts.value().isEmpty());
        // Names are compared, not just counts, so a new folder in place of an old one would be
        // noticed too.
        QCOMPARE(runFolders(), foldersBefore);
    }

    // A script that removed its own copy still loses its folder at the end, quietly; one that
    // left a file of its own in the folder keeps the folder (and the file).
    void theRunsFolderGoesEvenWhenTheScriptRemovedItsCopy() {
        ScopedLogCapture capture(LogLevel::all);
        ScriptExecutorManager executor;
        const QStringList before = runFolders();
        auto removing =
            executor.startExecution(makeScript("#!/bin/sh\nrm -f \"$3\"\n", true)).runningScript();
        QVERIFY(removing);
        QVERIFY(waitForEnd(removing));
        QCOMPARE(runFolders(), before);
        auto leaving = executor
                           .startExecution(makeScript(
                               "#!/bin/sh\necho kept > \"$(dirname \"$3\")/mine\"\n", true))
                           .runningScript();
        QVERIFY(leaving);
        QVERIFY(waitForEnd(leaving));
        const QStringList after = runFolders();
        QCOMPARE(after.size(), before.size() + 1);
        // Looks for the one folder that is new since the start. It may hold only the script's own
        // file, which shows that the run's copy was still removed, and it is then deleted so that
        // later listings do not include it.
        for (const QString& folder : after) {
            if (!before.contains(folder)) {
                QCOMPARE(QDir(runtime.filePath(folder)).entryList(QDir::Files),
                         QStringList{"mine"});
                QVERIFY(QDir(runtime.filePath(folder)).removeRecursively());
            }
        }
        QVERIFY(capture->errors().isEmpty());
    }

    // Two hundred runs (and some failed starts) leave no descriptor open, no thread and no
    // child unreaped; a kept entry holds nothing of its run once it has ended.
    void noDescriptorThreadOrZombieIsLeft() {
        ScriptExecutorManager executor;
        {
            // A first run may set up things that stay for the rest of the program. It is let
            // through before the counts are taken, so that these belong to the baseline and do not
            // look like a leak.
            auto warmUp =
                executor.startExecution(makeScript("#!/bin/sh\necho warm\n")).runningScript();
            QVERIFY(warmUp);
            QTRY_VERIFY(executor.runningScripts.value().isEmpty());
        }
        QCoreApplication::sendPostedEvents();
        const int descriptors = openDescriptors();
        const int threads = threadCount();
        for (int batch = 0; batch < 20; ++batch) {
            RunningScriptList kept;
            for (int i = 0; i < 10; ++i) {
                auto running =
                    executor
                        .startExecution(makeScript("#!/bin/sh\necho run\necho err >&2\n", i % 2))
                        .runningScript();
                QVERIFY(running);
                if (i % 2) {
                    kept << running;
                }
            }
            QVERIFY(!executor.startExecution(makeScript("no interpreter")).ok());
            QTRY_VERIFY_WITH_TIMEOUT(executor.runningScripts.value().size() == kept.size(), 20000);
            for (const auto& running : kept) {
                QVERIFY(waitForEnd(running));
                QCOMPARE(running->logs.value(), QStringLiteral("run\nerr\n"));
            }
            // Still listed, and holding no descriptor and no thread.
            QTRY_COMPARE(openDescriptors(), descriptors);
            QTRY_COMPARE(threadCount(), threads);
            for (const auto& running : kept) {
                // Returns the list to empty for the next batch, whose size check counts only its
                // own kept runs.
                executor.remove(running);
            }
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(openDescriptors(), descriptors);
        QCOMPARE(threadCount(), threads);
        int status = 0;
        errno = 0;
        // The result is -1 with ECHILD only if the process has no child whatever. A child still
        // running would give 0, and a zombie its process id, so this also covers children left by
        // the tests before it.
        QCOMPARE(::waitpid(-1, &status, WNOHANG), pid_t(-1));
        QCOMPARE(errno, ECHILD);
    }
};

// Builds a main with a QCoreApplication and no graphical part, so no display is needed, while the
// event loop and the main thread that the tests compare with are there.
QTEST_GUILESS_MAIN(TestExecutor)
#include "tst_executor.moc"
