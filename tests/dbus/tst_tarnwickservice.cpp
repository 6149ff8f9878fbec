// The service object over the application's own executor: runs that other parts of the program
// start (menu, hot key, main window) are reported too, with their script's id when the name
// tells it. No bus is needed for the object's own signals.
#include "TarnwickService.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestTarnwickService : public QObject {
    Q_OBJECT
    QTemporaryDir runtime;

private slots:
    void initTestCase() {
        QVERIFY(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }

    void runsStartedElsewhereAreReported_data() {
        QTest::addColumn<bool>("sharedName");
        QTest::newRow("unique name") << false;
        QTest::newRow("shared name") << true;
    }
    void runsStartedElsewhereAreReported() {
        QFETCH(bool, sharedName);
        ScriptsManager scripts;
        ScriptExecutorManager executor;
        const ScriptPtr script = Script::create("Three", "#!/bin/sh\nexit 3\n", false);
        const ScriptPtr other =
            Script::create(sharedName ? "Three" : "Other", "#!/bin/sh\n", false);
        scripts.scripts.set({script, other});
        int shown = 0;
        TarnwickService service(scripts, executor, [&shown] { ++shown; });
        QSignalSpy started(&service, &TarnwickService::RunStarted);
        QSignalSpy ended(&service, &TarnwickService::RunEnded);

        const ExecutionResult result = executor.startExecution(script);
        QVERIFY(result);
        const QString runId = result.runningScript()->id();
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(0).toString(), runId);
        QCOMPARE(started.at(0).at(1).toString(), sharedName ? QString() : script->id());
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.at(0).at(0).toString(), runId);
        QCOMPARE(ended.at(0).at(2).toInt(), 3);
        QCOMPARE(ended.at(0).at(3).toInt(), 0);

        service.ShowMainWindow();
        QCOMPARE(shown, 1);
    }

    void aStartThroughTheServiceNamesItsScriptExactly() {
        ScriptsManager scripts;
        ScriptExecutorManager executor;
        const ScriptPtr first = Script::create("Same", "#!/bin/sh\necho one\n", false);
        const ScriptPtr second = Script::create("Same", "#!/bin/sh\necho two\n", false);
        scripts.scripts.set({first, second});
        TarnwickService service(scripts, executor, {});
        QSignalSpy started(&service, &TarnwickService::RunStarted);
        QSignalSpy ended(&service, &TarnwickService::RunEnded);

        // By id, although the name is shared.
        const QString runId = service.RunScript(second->id());
        QVERIFY(!runId.isEmpty());
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(1).toString(), second->id());
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.at(0).at(1).toString(), second->id());

        // Ended and removed from the executor's list, how it ended can be asked for a while;
        // its log is gone with it.
        QTRY_VERIFY(executor.runningScripts.value().isEmpty());
        bool hasEnded = false;
        int exitCode = -2, signalNumber = -2;
        QCOMPARE(service.FollowRun(runId, hasEnded, exitCode, signalNumber), QString());
        QVERIFY(hasEnded);
        QCOMPARE(exitCode, 0);
        QCOMPARE(signalNumber, 0);
    }

    void nothingOfARunIsHeldAfterItsEnd_data() {
        QTest::addColumn<bool>("keepLog");
        QTest::newRow("log not kept") << false;
        QTest::newRow("log kept") << true;
    }
    void nothingOfARunIsHeldAfterItsEnd() {
        // The service never owns a run: once the executor lets it go, its log, pipes and
        // process descriptor go too; a kept log stays listed and can be asked for.
        QFETCH(bool, keepLog);
        ScriptsManager scripts;
        ScriptExecutorManager executor;
        const ScriptPtr script = Script::create("Talk", "#!/bin/sh\necho said\n", false);
        script->setKeepLog(keepLog);
        scripts.scripts.set({script});
        TarnwickService service(scripts, executor, {});
        QSignalSpy ended(&service, &TarnwickService::RunEnded);
        const QString runId = service.RunScript("Talk");
        QCOMPARE(executor.runningScripts.value().size(), 1);
        std::weak_ptr<RunningScript> run = executor.runningScripts.value().first();
        QVERIFY(ended.wait(10000));
        bool hasEnded = false;
        int exitCode = -2, signalNumber = -2;
        if (keepLog) {
            QCOMPARE(service.FollowRun(runId, hasEnded, exitCode, signalNumber),
                     QStringLiteral("said\n"));
            executor.remove(run.lock());
        }
        QTRY_VERIFY(run.expired());
        QCOMPARE(service.FollowRun(runId, hasEnded, exitCode, signalNumber), QString());
        QVERIFY(hasEnded);
        QCOMPARE(exitCode, 0);
    }

    void endedRunsAreForgottenLater() {
        TarnwickService::setFollowableAfterEndMs(50);
        ScriptsManager scripts;
        ScriptExecutorManager executor;
        const ScriptPtr script = Script::create("Quick", "#!/bin/sh\n", false);
        scripts.scripts.set({script});
        TarnwickService service(scripts, executor, {});
        QSignalSpy ended(&service, &TarnwickService::RunEnded);
        const QString runId = service.RunScript("Quick");
        QVERIFY(ended.wait(10000));
        bool hasEnded = false;
        int exitCode = 0, signalNumber = 0;
        service.FollowRun(runId, hasEnded, exitCode, signalNumber);
        QVERIFY(hasEnded);
        QCOMPARE(service.trackedRuns(), 1);
        // The record of its end goes once the time to ask for it has passed.
        QTRY_COMPARE(service.trackedRuns(), 0);
        TarnwickService::setFollowableAfterEndMs(60000);
    }
};

QTEST_GUILESS_MAIN(TestTarnwickService)
#include "tst_tarnwickservice.moc"
