// What a script receives from the executor (its arguments, environment and folder, as it
// prints them itself), its time limit and what happens when it is started while a run of it
// still goes on.
#include "Bookmark.h"
#include "RunOutcome.h"
#include "RunningScript.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Prints each argument on a line of its own, the run's variables and its folder.
const QString showContext = QStringLiteral("#!/bin/sh\n"
                                           "for a in \"$@\"; do echo \"arg=$a\"; done\n"
                                           "echo \"id=$TARNWICK_SCRIPT_ID\"\n"
                                           "echo \"name=$TARNWICK_SCRIPT_NAME\"\n"
                                           "echo \"run=$TARNWICK_RUN_ID\"\n"
                                           "echo \"trigger=$TARNWICK_TRIGGER\"\n"
                                           "echo \"greeting=$GREETING\"\n"
                                           "echo \"gone=${RUNCONTEXT_GONE-unset}\"\n"
                                           "echo \"pwd=$(pwd -P)\"\n");

// Waits until the file `go` exists in `folder`, then prints "done".
QString waitsFor(const QString& folder) {
    // Polls every 20 ms, so a run lasts exactly as long as the test wants. The path stands in
    // single quotes, so a folder with spaces works. The file is never removed: once it is there,
    // every later run of the same script prints "done" and ends at once.
    return QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1/go' ]; do sleep 0.02; done\necho done\n")
        .arg(folder);
}

// Turns the event loop while it waits, so the executor can handle output and process ends
// meanwhile. It gives up after 20 seconds and returns false, which is why callers wrap it in
// QVERIFY.
bool waitForEnd(const RunningScriptPtr& running) {
    return QTest::qWaitFor([&] { return running->hasEnded(); }, 20000);
}

// Empty lines are dropped, including the one after the last newline, so an index into the result
// counts only lines with text.
QStringList lines(const RunningScriptPtr& running) {
    return running->logs.value().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Takes the first line that starts with the key and "=". A variable printed empty gives an empty
// string, while a line that was never printed gives "<missing>", so the two cases stay apart in a
// failed comparison.
QString valueOf(const QStringList& output, const QString& key) {
    for (const QString& line : output) {
        if (line.startsWith(key + QLatin1Char('='))) {
            return line.mid(key.size() + 1);
        }
    }
    return QStringLiteral("<missing>");
}

// Resolves symbolic links as "pwd -P" does in the script. Without it the folder checks would fail
// wherever the temporary or home folder is reached through a link. A path that does not exist
// gives an empty string.
QString realPath(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name with
// "_data" exists. All tests share one temporary folder, so each one that uses a "go" file needs a
// subfolder of its own; otherwise the file left by one test would release the waiting scripts of
// another.
class TestRunContext : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // The log has to be kept, because the tests learn what a run received by reading what it
    // printed.
    ScriptPtr script(const QString& text, const QString& name = QStringLiteral("Context")) {
        auto record = Script::create(name, text, false);
        record->setKeepLog(true);
        return record;
    }

private slots:
    // A failure here makes Qt Test skip all the other tests, which could not write their files.
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Starts without a context or options: the trigger then reads "window" and the run stays in
    // the test's own current folder, unlike start(), which falls back to the home folder (see
    // folderRule).
    void plainStartAddsTheRunVariables() {
        ScriptExecutorManager executor;
        const ScriptPtr record = script(showContext);
        const ExecutionResult result = executor.startExecution(record);
        QVERIFY2(result.ok(), qPrintable(result.error().description));
        const RunningScriptPtr running = result.runningScript();
        QVERIFY(waitForEnd(running));
        const QStringList output = lines(running);
        // The three that start every script, and nothing more.
        QCOMPARE(output.mid(0, 2), (QStringList{"arg=/bin/sh", "arg=-c"}));
        // The third argument is the path of a script file. Index 3 must already be the "id=" line,
        // which shows that no further argument was passed.
        QVERIFY(output.at(2).startsWith("arg=/") && output.at(2).endsWith(".sh"));
        QVERIFY(!output.at(3).startsWith("arg="));
        QCOMPARE(valueOf(output, "id"), record->id());
        QCOMPARE(valueOf(output, "name"), QStringLiteral("Context"));
        QCOMPARE(valueOf(output, "run"), running->id());
        QCOMPARE(valueOf(output, "trigger"), QStringLiteral("window"));
        QCOMPARE(valueOf(output, "pwd"), realPath(QDir::currentPath()));
    }

    // The origin travels through the table as an int and is cast back in the test. The second
    // column is the text the script must find in TARNWICK_TRIGGER; launcher and window share one
    // name, as do bus and the command line.
    void triggerArgumentsEnvironmentAndFolder_data() {
        QTest::addColumn<int>("trigger");
        QTest::addColumn<QString>("name");
        QTest::newRow("menu") << int(RunOrigin::menu) << "menu";
        QTest::newRow("hotkey") << int(RunOrigin::hotkey) << "hotkey";
        QTest::newRow("command line") << int(RunOrigin::commandLine) << "command-line";
        // The names scripts had before these origins had their own.
        QTest::newRow("launcher") << int(RunOrigin::launcher) << "window";
        QTest::newRow("bus") << int(RunOrigin::bus) << "command-line";
        QTest::newRow("path") << int(RunOrigin::path) << "path";
    }
    void triggerArgumentsEnvironmentAndFolder() {
        QFETCH(int, trigger);
        QFETCH(QString, name);
        // Both variables must be in the test's own environment before the start, since the script
        // inherits from there. One is there to be removed by an "unset" line, the other to be
        // expanded inside a value.
        qputenv("RUNCONTEXT_GONE", "still here");
        qputenv("RUNCONTEXT_WHO", "world");
        // The space in the name checks that the folder reaches the process as one path.
        const QString folder = dir.path() + "/work folder";
        QVERIFY(QDir().mkpath(folder));
        ScriptOptionsStore store(dir.path() + "/options-" + name + ".json");
        ScriptExecutorManager executor;
        executor.setOptionsStore(&store);
        const ScriptPtr record = script(showContext);
        ScriptOptions options;
        // The id is what ties the options to the script: start() is given only the record and
        // finds the folder and environment through the store.
        options.id = record->id();
        options.workingFolder = folder;
        // Expanded from the inherited environment only: $(...) and backquotes stay text.
        options.environment = {"GREETING=hello $RUNCONTEXT_WHO and ${RUNCONTEXT_WHO}! $(id) `id` $",
                               "unset RUNCONTEXT_GONE", "# a comment", ""};
        store.setOptions(options);
        // The arguments must arrive as given: "two words" stays one argument and "$HOME" is not
        // expanded.
        const ExecutionResult result = executor.start(
            StartRequest{record, RunOrigin(trigger), {}, {"first", "two words", "$HOME"}, {}});
        QVERIFY2(result.ok(), qPrintable(RunOutcome::describe(result.error())));
        const RunningScriptPtr running = result.runningScript();
        QVERIFY(waitForEnd(running));
        const QStringList output = lines(running);
        // Skips the three arguments that start every script, so entries 3 to 5 are the ones given
        // in the request.
        QCOMPARE(output.mid(3, 3), (QStringList{"arg=first", "arg=two words", "arg=$HOME"}));
        QCOMPARE(valueOf(output, "trigger"), name);
        // Both spellings of RUNCONTEXT_WHO become "world". The command substitutions and the lone
        // "$" at the end come through unchanged, so no shell has evaluated the line.
        QCOMPARE(valueOf(output, "greeting"),
                 QStringLiteral("hello world and world! $(id) `id` $"));
        // The script prints "unset" only if the variable is absent; one that was merely emptied
        // would print nothing after "gone=".
        QCOMPARE(valueOf(output, "gone"), QStringLiteral("unset"));
        QCOMPARE(valueOf(output, "pwd"), realPath(folder));
        // The variables belong to the whole test process and would otherwise be inherited by the
        // scripts of later tests.
        qunsetenv("RUNCONTEXT_GONE");
        qunsetenv("RUNCONTEXT_WHO");
    }

    // The store holds no options for either script, so start() has to choose the folder itself:
    // home for a plain script, the file's own folder for a linked one.
    void folderRule() {
        ScriptOptionsStore store(dir.path() + "/options-rule.json");
        ScriptExecutorManager executor;
        executor.setOptionsStore(&store);
        // Without options: the home folder.
        const ScriptPtr plain = script(showContext);
        RunningScriptPtr running =
            executor.start(StartRequest{plain, RunOrigin::menu, {}, {}, {}}).runningScript();
        QVERIFY(running);
        QVERIFY(waitForEnd(running));
        QCOMPARE(valueOf(lines(running), "pwd"), realPath(QDir::homePath()));
        // A linked script: the linked file's folder.
        const QString linkedFolder = dir.path() + "/linked";
        QVERIFY(QDir().mkpath(linkedFolder));
        QFile file(linkedFolder + "/show.sh");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(showContext.toUtf8());
        // Closing writes the buffered text out, so the file is complete before it is linked and
        // run.
        file.close();
        const ScriptPtr linked = script(QString());
        const auto bookmark = Bookmark::create(file.fileName());
        QVERIFY(bookmark);
        linked->setBookmark(*bookmark);
        running = executor.start(StartRequest{linked, RunOrigin::menu, {}, {}, {}}).runningScript();
        QVERIFY(running);
        QVERIFY(waitForEnd(running));
        QCOMPARE(valueOf(lines(running), "pwd"), realPath(linkedFolder));
    }

    // Each row has one mistake, either in the folder or in the environment, and the part of the
    // message that must name it.
    void badContextStartsNothing_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing folder")
            << dir.path() + "/not here" << QStringList()
            << "The working folder \u201C" + dir.path() + "/not here\u201D does not exist.";
        QTest::newRow("no =") << QString() << QStringList{"OK=1", "NOEQUALS"}
                              << "Line 2: no \u201C=\u201D";
        QTest::newRow("bad name") << QString() << QStringList{"1X=2"}
                                  << "\u201C1X\u201D is not a variable name.";
    }
    // A bad context is found before any process starts: the error comes back from the call itself,
    // without waiting, and no entry is added to the running scripts.
    void badContextStartsNothing() {
        QFETCH(QString, folder);
        QFETCH(QStringList, environment);
        QFETCH(QString, message);
        ScriptExecutorManager executor;
        RunContext context;
        context.workingFolder = folder;
        context.environment = environment;
        const ExecutionResult result = executor.startExecution(script(showContext), context);
        QVERIFY(!result);
        QCOMPARE(result.error().code, int(ExecutorManagerError::badContext));
        QVERIFY2(result.error().failureReason.contains(message),
                 qPrintable(result.error().failureReason));
        QVERIFY(executor.runningScripts.value().isEmpty());
    }

    void timeLimit_data() {
        QTest::addColumn<QString>("text");
        // With exec the shell is replaced by sleep, so the interrupt meets a process that does not
        // ignore it. Its 30 seconds outlast the 20 that waitForEnd allows, so a limit that did
        // nothing would fail the test.
        QTest::newRow("stops at the interrupt") << "#!/bin/sh\necho started\nexec sleep 30\n";
        // The empty trap makes the shell ignore the interrupt, and the sleep commands it starts
        // inherit that. The loop has no end of its own, so only a forced stop finishes this row.
        QTest::newRow("ignores it and is forced")
            << "#!/bin/sh\ntrap '' INT\necho started\nwhile :; do sleep 0.05; done\n";
    }
    // Both rows must end as timed out, whether the interrupt was enough or the script had to be
    // forced.
    void timeLimit() {
        QFETCH(QString, text);
        ScriptExecutorManager executor;
        // Short delays keep the row that has to be forced well within the wait.
        executor.setStopDelays(200, 200);
        RunContext context;
        context.timeLimitMs = 300;
        const RunningScriptPtr running =
            executor.startExecution(script(text), context).runningScript();
        QVERIFY(running);
        QVERIFY(waitForEnd(running));
        QCOMPARE(RunOutcome::of(*running).state(), RunOutcome::State::timedOut);
        QCOMPARE(RunOutcome::of(*running).text(), QStringLiteral("Timed out"));
        // The log holds only what the script printed: reaching the limit adds no line of its own.
        QCOMPARE(running->logs.value(), QStringLiteral("started\n"));
    }

    void policyIgnore() {
        const QString folder = dir.path() + "/ignore";
        QVERIFY(QDir().mkpath(folder));
        ScriptExecutorManager executor;
        // This script cannot end before "go" exists, so the first run is sure to be going on when
        // the second start is tried.
        const ScriptPtr record = script(waitsFor(folder));
        RunContext context;
        context.policy = ScriptOptions::Policy::ignoreNew;
        const RunningScriptPtr first = executor.startExecution(record, context).runningScript();
        QVERIFY(first);
        // An ignored start is reported as an error with a code of its own, so a caller can tell it
        // from a real failure. It is not deferred either: the running list still has one entry.
        const ExecutionResult second = executor.startExecution(record, context);
        QVERIFY(!second);
        QCOMPARE(second.error().code, int(ExecutorManagerError::startIgnored));
        QCOMPARE(executor.runningScripts.value().size(), 1);
        // Another script is not held back.
        QVERIFY(executor.startExecution(script(waitsFor(folder)), context).ok());
        // Opening for writing creates the empty file, and the temporary QFile closes it at the end
        // of the statement. Its existence is all the script looks for.
        QFile(folder + "/go").open(QIODevice::WriteOnly);
        QVERIFY(waitForEnd(first));
        // Once it ended, the script starts again.
        const RunningScriptPtr third = executor.startExecution(record, context).runningScript();
        QVERIFY(third);
        QVERIFY(waitForEnd(third));
    }

    void policyQueueAndStopFirst_data() {
        QTest::addColumn<int>("policy");
        QTest::newRow("queue") << int(ScriptOptions::Policy::queue);
        QTest::newRow("stop the running one first") << int(ScriptOptions::Policy::stopRunning);
    }
    void policyQueueAndStopFirst() {
        QFETCH(int, policy);
        // The policy number gives each row its own folder. With a shared one, the "go" left by the
        // first row would let the second row's run end before it could be stopped.
        const QString folder = dir.path() + "/policy" + QString::number(policy);
        QVERIFY(QDir().mkpath(folder));
        ScriptExecutorManager executor;
        const ScriptPtr record = script(waitsFor(folder));
        RunContext context;
        context.policy = ScriptOptions::Policy(policy);
        const RunningScriptPtr first = executor.startExecution(record, context).runningScript();
        QVERIFY(first);
        // The spy is set up before the second start, so the signal cannot be missed however soon
        // the first run ends.
        QSignalSpy began(&executor, &ScriptExecutorManager::deferredStartBegan);
        const ExecutionResult second = executor.startExecution(record, context);
        // Both policies answer at once with a deferred result, as the new run has to wait for the
        // first to end, by itself or by being stopped.
        QVERIFY(second.isDeferred());
        QCOMPARE(executor.deferredStarts(record->id()), 1);
        if (context.policy == ScriptOptions::Policy::queue) {
            // The first one is left to go on: nothing begins until it ends by itself.
            QVERIFY(!first->wasStopped());
            QCOMPARE(began.count(), 0);
            QFile(folder + "/go").open(QIODevice::WriteOnly);
        } else {
            // The stop is asked for within startExecution itself; the end of the process comes
            // later, while the event loop turns.
            QVERIFY(first->wasStopped());
        }
        QVERIFY(QTest::qWaitFor([&] { return began.count() == 1; }, 20000));
        QVERIFY(first->hasEnded());
        // Shows which way the first run ended: under the queue policy it finished its work, under
        // the other it was cut short.
        QCOMPARE(RunOutcome::of(*first).state(), context.policy == ScriptOptions::Policy::queue
                                                     ? RunOutcome::State::succeeded
                                                     : RunOutcome::State::stopped);
        const auto next = began.first().at(0).value<RunningScriptPtr>();
        QVERIFY(next && next != first);
        QCOMPARE(executor.deferredStarts(record->id()), 0);
        // When the first run was stopped, "go" was not created yet and the second run still waits
        // for it. Under the queue policy the file is already there and opening it again changes
        // nothing.
        QFile(folder + "/go").open(QIODevice::WriteOnly);
        QVERIFY(waitForEnd(next));
        QCOMPARE(next->logs.value(), QStringLiteral("done\n"));
    }

    // Two starts are queued and then cleared while the first run still goes on, so its end finds
    // nothing to begin.
    void clearedDeferredStartsNeverBegin() {
        const QString folder = dir.path() + "/cleared";
        QVERIFY(QDir().mkpath(folder));
        ScriptExecutorManager executor;
        const ScriptPtr record = script(waitsFor(folder));
        RunContext context;
        context.policy = ScriptOptions::Policy::queue;
        const RunningScriptPtr first = executor.startExecution(record, context).runningScript();
        QVERIFY(executor.startExecution(record, context).isDeferred());
        QVERIFY(executor.startExecution(record, context).isDeferred());
        QCOMPARE(executor.deferredStarts(record->id()), 2);
        executor.clearDeferredStarts(record->id());
        QSignalSpy began(&executor, &ScriptExecutorManager::deferredStartBegan);
        QFile(folder + "/go").open(QIODevice::WriteOnly);
        QVERIFY(waitForEnd(first));
        // A deferred start would begin right as the end is handled, which marks it ended.
        QCOMPARE(began.count(), 0);
        // The ended run stays in the list. A second entry would mean that a cleared start had
        // begun after all.
        QCOMPARE(executor.runningScripts.value().size(), 1);
    }

    // A queued start answers the id its run will have; the waiting starts show on the running
    // entry and move to the next one; a stop by the user ends only that run, the queue goes on.
    void queuedStartsKeepTheirIdAndShowOnTheRunningEntry() {
        const QString folder = dir.path() + "/queued";
        QVERIFY(QDir().mkpath(folder));
        ScriptExecutorManager executor;
        // Prints the run id before it starts to wait, so the id can be read while the run goes on.
        // mid(10) cuts the helper's own first line: "#!/bin/sh" is 9 characters and the newline is
        // the tenth.
        const ScriptPtr record =
            script(QStringLiteral("#!/bin/sh\necho \"run=$TARNWICK_RUN_ID\"\n") +
                   waitsFor(folder).mid(10));
        RunContext context;
        context.policy = ScriptOptions::Policy::queue;
        QSignalSpy changed(&executor, &ScriptExecutorManager::deferredStartsChanged);
        QSignalSpy dropped(&executor, &ScriptExecutorManager::deferredStartDropped);
        QSignalSpy began(&executor, &ScriptExecutorManager::deferredStartBegan);
        const RunningScriptPtr first = executor.startExecution(record, context).runningScript();
        QVERIFY(first);
        QCOMPARE(first->queuedStarts(), 0);
        // How each run was asked for, as the history reads it when the run begins.
        QStringList triggers;
        // Connected after the first run began, so the list holds only runs that came out of the
        // queue.
        connect(&executor, &ScriptExecutorManager::runStarted, this,
                [&](const ScriptPtr&, const RunningScriptPtr& running) {
                    triggers << RunOrigins::historyName(running->origin().value());
                });
        // Works on a copy of the context, so only this start carries the hot key; the third and
        // fourth keep the default origin.
        const ExecutionResult second = [&] {
            RunContext fromHotKey = context;
            fromHotKey.origin = RunOrigin::hotkey;
            return executor.startExecution(record, fromHotKey);
        }();
        const ExecutionResult third = executor.startExecution(record, context);
        const ExecutionResult fourth = executor.startExecution(record, context);
        QVERIFY(second.isDeferred() && third.isDeferred() && fourth.isDeferred());
        const QStringList ids{second.deferredRunId(), third.deferredRunId(),
                              fourth.deferredRunId()};
        // A set drops duplicates, so size 3 means three different ids.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 3);
        QVERIFY(!ids.contains(first->id()) && !ids.contains(QString()));
        QCOMPARE(first->queuedStarts(), 3);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(executor.deferredStartList().size(), std::size_t(3));
        QCOMPARE(executor.deferredStartList().front().first, ids.at(0));

        // Dropping one by its id: told, and gone from the count.
        QVERIFY(executor.cancelDeferredStart(ids.at(1)));
        // The id is no longer waiting, so the second try returns false and sends no further
        // signal: the count below stays at 1.
        QVERIFY(!executor.cancelDeferredStart(ids.at(1)));
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.first().at(0).toString(), ids.at(1));
        QCOMPARE(first->queuedStarts(), 2);

        // The user stops the running one: the next waiting start begins, with the id it got.
        executor.stop(first);
        QVERIFY(QTest::qWaitFor([&] { return began.count() == 1; }, 20000));
        QCOMPARE(RunOutcome::of(*first).state(), RunOutcome::State::stopped);
        QCOMPARE(first->queuedStarts(), 0);
        const auto next = began.first().at(0).value<RunningScriptPtr>();
        QCOMPARE(next->id(), ids.at(0));
        // One entry shows that a single run began, and its value that the origin was kept while
        // the start waited. The history writes "hot key", unlike the "hotkey" a script sees in its
        // environment.
        QCOMPARE(triggers, QStringList{"hot key"});
        // Of the three queued starts one was cancelled and one has just begun, which leaves one,
        // now counted on the new running entry.
        QCOMPARE(next->queuedStarts(), 1);
        // The run has begun, but its first line may not have arrived yet, so the log is polled
        // before it is read.
        QVERIFY(QTest::qWaitFor([&] { return next->logs.value().contains("run="); }, 20000));
        QCOMPARE(valueOf(lines(next), "run"), ids.at(0));

        // Clearing the queue from the running entry drops the last one.
        executor.clearDeferredStarts(next);
        QCOMPARE(dropped.count(), 2);
        QCOMPARE(dropped.at(1).at(0).toString(), ids.at(2));
        QCOMPARE(next->queuedStarts(), 0);
        QFile(folder + "/go").open(QIODevice::WriteOnly);
        QVERIFY(waitForEnd(next));
        // No start is left to begin once it ended (one would begin as its end is handled).
        QCOMPARE(began.count(), 1);
        QVERIFY(executor.deferredStartList().empty());
    }

    // A queued start whose working folder went while it waited fails as it begins: it is
    // dropped (its run id will never run) and gets a failed row, also when it came from the
    // command line, whose caller was answered when it queued; the next waiting start goes on.
    void queuedStartThatFailsAsItBeginsIsListed_data() {
        QTest::addColumn<int>("trigger");
        QTest::newRow("window") << int(RunOrigin::window);
        QTest::newRow("command line") << int(RunOrigin::commandLine);
    }
    void queuedStartThatFailsAsItBeginsIsListed() {
        QFETCH(int, trigger);
        const QString folder = dir.path() + "/failing-queue" + QString::number(trigger);
        const QString workFolder = folder + "/work";
        QVERIFY(QDir().mkpath(workFolder));
        ScriptExecutorManager executor;
        const ScriptPtr record = script(waitsFor(folder));
        RunContext context;
        context.origin = RunOrigin(trigger);
        context.policy = ScriptOptions::Policy::queue;
        const RunningScriptPtr first = executor.startExecution(record, context).runningScript();
        QVERIFY(first);
        RunContext gone = context;
        // The folder still exists at this point, so the start is accepted and queued; the trouble
        // only comes when it is due to begin.
        gone.workingFolder = workFolder;
        // Queued ahead of the good start, so the good one can begin only if the queue goes on
        // after a failure.
        const ExecutionResult doomed = executor.startExecution(record, gone);
        const ExecutionResult after = executor.startExecution(record, context);
        QVERIFY(doomed.isDeferred() && after.isDeferred());
        QVERIFY(executor.failedStarts.value().isEmpty());
        std::vector<std::pair<AppError, RunningScriptPtr>> failed;
        connect(&executor, &ScriptExecutorManager::deferredStartFailed, this,
                [&](const ScriptPtr& failing, const AppError& error, const RunningScriptPtr& row) {
                    // A failed comparison here leaves only the lambda, but Qt Test still counts
                    // the test as failed.
                    QCOMPARE(failing, record);
                    failed.emplace_back(error, row);
                });
        QSignalSpy dropped(&executor, &ScriptExecutorManager::deferredStartDropped);
        QSignalSpy began(&executor, &ScriptExecutorManager::deferredStartBegan);
        // The folder must go before "go" lets the first run end, or the doomed start would find it
        // and run. "go" lies one level higher, so it can still be created.
        QVERIFY(QDir(workFolder).removeRecursively());
        QFile(folder + "/go").open(QIODevice::WriteOnly);
        // The one start that begins is the good one. The doomed start stood before it in the
        // queue, so its failure has been reported by the time this wait is over.
        QVERIFY(QTest::qWaitFor([&] { return began.count() == 1; }, 20000));

        QCOMPARE(failed.size(), std::size_t(1));
        QCOMPARE(failed.front().first.code, int(ExecutorManagerError::badContext));
        const RunningScriptPtr shown = failed.front().second;
        QVERIFY(shown);
        QCOMPARE(executor.failedStarts.value(), RunningScriptList{shown});
        QVERIFY(shown->neverStarted());
        QVERIFY2(shown->logs.value().contains(workFolder + "\u201D does not exist"),
                 qPrintable(shown->logs.value()));
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.first().at(0).toString(), doomed.deferredRunId());
        QCOMPARE(dropped.first().at(1).toString(), record->id());
        // The start behind it began with its own id, and left the failed row in place.
        const auto next = began.first().at(0).value<RunningScriptPtr>();
        QCOMPARE(next->id(), after.deferredRunId());
        QVERIFY(waitForEnd(next));
        QCOMPARE(executor.failedStarts.value(), RunningScriptList{shown});
        // The failed row belongs to the list of failed starts only; the running list must not show
        // a run that had no process.
        QVERIFY(!executor.runningScripts.value().contains(shown));
    }

    // Options that are there but cannot be read start nothing (they were not set aside), with a
    // message naming the file; once the file is mended, the next start goes with its options.
    void unreadableOptionsStartNothing() {
        const QString file = dir.path() + "/damaged-options.json";
        {
            QFile damaged(file);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            // The negative time limit makes the whole file unreadable. The entry is not written
            // for the script started below, yet that script is refused too, as the store cannot
            // tell what its options would have been.
            damaged.write("[{\"id\": \"x\", \"timeLimit\": -5}]");
        }
        ScriptOptionsStore store(file);
        QVERIFY(!store.loadError().isEmpty());
        ScriptExecutorManager executor;
        executor.setOptionsStore(&store);
        const ScriptPtr record = script(showContext);
        // The refusal has to be the same for each of these origins, with a message that names the
        // file and the faulty field.
        for (RunOrigin trigger :
             {RunOrigin::menu, RunOrigin::hotkey, RunOrigin::window, RunOrigin::commandLine}) {
            const ExecutionResult refused =
                executor.start(StartRequest{record, trigger, {}, {}, {}});
            QVERIFY(!refused);
            QCOMPARE(refused.error().code, int(ExecutorManagerError::badContext));
            // No row tells it: the window says it in its notice bar, the others as before.
            QVERIFY(!refused.failedStart());
            const QString message = RunOutcome::describe(refused.error());
            QVERIFY2(message.contains("run options could not be read") &&
                         message.contains("damaged-options.json") && message.contains("timeLimit"),
                     qPrintable(message));
        }
        QVERIFY(executor.runningScripts.value().isEmpty());
        QVERIFY(executor.failedStarts.value().isEmpty());

        const QString folder = dir.path() + "/mended folder";
        QVERIFY(QDir().mkpath(folder));
        {
            // The inner block closes the file before the next start reads it, and Truncate makes
            // sure nothing of the damaged text is left behind.
            QFile mended(file);
            QVERIFY(mended.open(QIODevice::WriteOnly | QIODevice::Truncate));
            mended.write(QStringLiteral("[{\"id\": \"%1\", \"workingFolder\": \"%2\"}]")
                             .arg(record->id(), folder)
                             .toUtf8());
        }
        // The same store and executor are used as before, so the mended file has to be picked up
        // without either being made anew.
        const ExecutionResult started =
            executor.start(StartRequest{record, RunOrigin::menu, {}, {}, {}});
        QVERIFY2(started.ok(), qPrintable(RunOutcome::describe(started.error())));
        QVERIFY(waitForEnd(started.runningScript()));
        QCOMPARE(valueOf(lines(started.runningScript()), "pwd"), realPath(folder));
    }
};

// Runs the tests with a QCoreApplication: they need an event loop for processes and signals, but
// no display.
QTEST_GUILESS_MAIN(TestRunContext)
#include "tst_runcontext.moc"
