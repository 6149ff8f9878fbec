// The environment of a real login shell (bash and dash reading a private home's ~/.profile),
// what a run gets from it, and a login shell that fails or hangs.
#include "LoginShellEnvironment.h"
#include "RunEnvironment.h"
#include "RunningScript.h"
#include "ScriptExecutorManager.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <thread>

namespace {

// Truncate replaces the profile an earlier test or row left in the shared home. The file is
// closed, and so flushed, when the function returns, before a login shell is started to read it.
void writeProfile(const QString& home, const QByteArray& text) {
    QFile profile(home + "/.profile");
    QVERIFY(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    profile.write(text);
}

// A process that is gone, or a zombie nobody reaped yet, no longer runs.
bool stillRuns(pid_t pid) {
    // The stat file cannot be opened once the process is gone, which counts as not running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = stat.readAll();
    // The process name stands in parentheses and may itself hold spaces or a ")", so the state is
    // found from the last ")". In "1234 (sleep) S" that is index 11, and the state letter is at
    // 13. An empty read gives -1 and counts as not running.
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

} // namespace

// Runs LoginShellEnvironment::read() on real shells. HOME points at one temporary home for the
// whole class, and each test writes the profile it needs there before it starts a shell. Both HOME
// and the environment given to RunEnvironment::setInherited() belong to the whole process, so a
// test that changes them has to put them back, or later tests start from the wrong state.
class TestLoginShellEnvironment : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    QByteArray ownHome;

private slots:
    void initTestCase() {
        QVERIFY(home.isValid());
        // Saved before HOME is replaced, since cleanupTestCase() has no other source for the old
        // value.
        ownHome = qgetenv("HOME");
        // The login shells read this home's profile.
        qputenv("HOME", home.path().toUtf8());
    }
    void cleanupTestCase() {
        qputenv("HOME", ownHome);
        // Also needed when profileVariablesReachARun() stops at a failed check before it reaches
        // its own reset.
        RunEnvironment::setInherited(std::nullopt);
    }

    void profileVariablesReachARun_data() {
        QTest::addColumn<QByteArray>("shell");
        // As a login shell, bash reads ~/.profile only if there is no ~/.bash_profile or
        // ~/.bash_login; the temporary home has neither.
        QTest::newRow("bash") << QByteArray("/bin/bash");
        QTest::newRow("dash (sh)") << QByteArray("/bin/sh");
    }
    void profileVariablesReachARun() {
        QFETCH(QByteArray, shell);
        writeProfile(home.path(), "export TARNWICK_FROM_PROFILE='set by the profile'\n"
                                  "export PATH=\"$HOME/profile-bin:$PATH\"\n"
                                  "cd /\n");
        // With the variable gone from this process, its value can come only from the profile, and
        // the plain run at the end can expect it empty.
        qunsetenv("TARNWICK_FROM_PROFILE");
        const LoginShellEnvironment::Result result = LoginShellEnvironment::read(shell);
        QVERIFY2(result.variables, qPrintable(result.failure));
        QCOMPARE(result.variables->at("TARNWICK_FROM_PROFILE"), QByteArray("set by the profile"));
        QVERIFY(result.variables->at("PATH").startsWith(home.path().toUtf8() + "/profile-bin:"));
        // What describes the shell itself stays ours (the profile moved to /).
        for (const char* own : {"PWD", "SHLVL"}) {
            const auto found = result.variables->find(own);
            // The result must agree with this process on whether the variable exists at all, and
            // only then on its value. If the tests are started without SHLVL, the result must lack
            // it too, although the shell sets one for itself.
            QCOMPARE(found != result.variables->end(), qEnvironmentVariableIsSet(own));
            if (found != result.variables->end()) {
                QCOMPARE(found->second, qgetenv(own));
            }
        }

        // From here on, runs start from the variables just read instead of this process's own.
        RunEnvironment::setInherited(result.variables);
        ScriptExecutorManager executor;
        auto record =
            Script::create("Login",
                           "#!/bin/sh\necho \"got=$TARNWICK_FROM_PROFILE\"\n"
                           "case \"$PATH\" in \"$HOME/profile-bin:\"*) echo path=ok;; esac\n",
                           false);
        record->setKeepLog(true);
        const RunningScriptPtr running = executor.startExecution(record).runningScript();
        QVERIFY(running);
        QVERIFY(waitUntil([&] { return running->hasEnded(); }));
        QCOMPARE(running->logs.value(), QStringLiteral("got=set by the profile\npath=ok\n"));

        // Back to this program's own environment.
        RunEnvironment::setInherited(std::nullopt);
        // The same record and executor are used again, so only the reset can explain the
        // difference. The line "path=ok" is gone as well, because this process's PATH does not
        // begin with the profile's folder.
        const RunningScriptPtr plain = executor.startExecution(record).runningScript();
        QVERIFY(waitUntil([&] { return plain->hasEnded(); }));
        QCOMPARE(plain->logs.value(), QStringLiteral("got=\n"));
    }

    void failures_data() {
        QTest::addColumn<QByteArray>("shell");
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no SHELL") << QByteArray() << QByteArray() << "SHELL is not set";
        // The expected texts are compared as beginnings only, so the system's wording may go on
        // after "No such file".
        QTest::newRow("no such shell")
            << QByteArray("/nonexistent/shell") << QByteArray()
            << "\u201C/nonexistent/shell -l\u201D could not be started: No such file";
        // The profile is read by the login shell itself, so its exit ends that shell with status
        // 3, and what it wrote to stderr becomes part of the failure.
        QTest::newRow("profile exits 3")
            << QByteArray("/bin/bash") << QByteArray("echo 'profile broke' >&2\nexit 3\n")
            << "\u201C/bin/bash -l\u201D ended with status 3: profile broke";
        // This program ends with status 0 but prints nothing, so a good status alone must not
        // count as a successful read.
        QTest::newRow("not a shell") << QByteArray("/bin/true") << QByteArray()
                                     << "\u201C/bin/true -l\u201D printed no environment.";
    }
    void failures() {
        QFETCH(QByteArray, shell);
        QFETCH(QByteArray, profile);
        QFETCH(QString, expected);
        writeProfile(home.path(), profile);
        const LoginShellEnvironment::Result result = LoginShellEnvironment::read(shell);
        QVERIFY(!result.variables);
        QVERIFY2(result.failure.startsWith(expected), qPrintable(result.failure));
    }

    // A profile that hangs: at the limit the shell and what it started are killed. A limit of
    // one second here; the application's five are tested with its settings pane.
    void hangingProfileTimesOut() {
        const QString pidFile = home.path() + "/sleeper.pid";
        // The profile starts a child in the background, notes its process id from $! and then
        // waits, so the shell never gets past its profile. The id lets the test check that the
        // child is killed too, not just the shell.
        writeProfile(home.path(),
                     QStringLiteral("sleep 60 &\necho $! > '%1'\nwait\n").arg(pidFile).toUtf8());
        QElapsedTimer clock;
        clock.start();
        const LoginShellEnvironment::Result result = LoginShellEnvironment::read("/bin/sh", 1000);
        const qint64 took = clock.elapsed();
        QVERIFY(!result.variables);
        QCOMPARE(result.failure,
                 QStringLiteral("\u201C/bin/sh -l\u201D did not finish within 1 s."));
        qInfo("a hanging login shell was given up after %lld ms (limit 1000 ms)", took);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t sleeper = pid_t(file.readAll().trimmed().toInt());
        // An unreadable id would become 0, and stillRuns(0) is false, so without this check the
        // last one would pass without having looked at a process.
        QVERIFY(sleeper > 0);
        // Polled, because a killed process may take a moment to disappear or become a zombie.
        QVERIFY(waitUntil([&] { return !stillRuns(sleeper); }));
    }

    // Ended from another thread (the application quitting): at once, with what it started.
    void cancelledRead() {
        const QString pidFile = home.path() + "/cancelled.pid";
        // The wait below takes a non-empty file as the sign that the child has started, so an old
        // file must not be there.
        QFile::remove(pidFile);
        writeProfile(home.path(),
                     QStringLiteral("sleep 60 &\necho $! > '%1'\nwait\n").arg(pidFile).toUtf8());
        LoginShellEnvironment::Handle handle;
        LoginShellEnvironment::Result result;
        // The limit of 60 seconds is far beyond what the test needs, so the read has to end
        // through the cancel. The thread writes to result and uses handle by reference; both are
        // declared before it and stay alive until the join.
        std::thread reader(
            [&] { result = LoginShellEnvironment::read("/bin/sh", 60000, &handle); });
        // Cancelling only after the id is written makes sure that the shell is already inside its
        // profile and has a child to take along.
        QVERIFY(waitUntil([&] { return QFileInfo(pidFile).size() > 0; }));
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t sleeper = pid_t(file.readAll().trimmed().toInt());
        handle.cancel();
        // The join comes before result is read, as the other thread writes it until then.
        reader.join();
        QVERIFY(!result.variables);
        QCOMPARE(result.failure,
                 QStringLiteral("\u201C/bin/sh -l\u201D was ended before it finished."));
        QVERIFY(waitUntil([&] { return !stillRuns(sleeper); }));
        // Nothing left to cancel: a second call reaches nobody.
        QCOMPARE(handle.pid.load(), 0);
        handle.cancel();
    }
};

QTEST_GUILESS_MAIN(TestLoginShellEnvironment)
#include "tst_loginshellenvironment.moc"
