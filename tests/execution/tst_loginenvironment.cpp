// "Use my login shell's environment" in the Scripts settings pane on a real X server: a real
// login shell reads a private home's ~/.profile, runs then get its variables; turned off, they
// get the application's own; a profile that hangs is given up after five seconds and the pane
// says so under the box. With TARNWICK_SCREENSHOT_DIR set, the screen is photographed.
#include "LoginEnvironmentLoader.h"
#include "LoginEnvironmentStatus.h"
#include "PreferenceKeys.h"
#include "RunningScript.h"
#include "ScriptExecutorManager.h"
#include "ScriptsManager.h"
#include "ScriptsPreferences.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QtTest>

namespace {

void writeProfile(const QString& home, const QByteArray& text) {
    QFile profile(home + "/.profile");
    QVERIFY(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    profile.write(text);
}

QString runOutput(ScriptExecutorManager& executor) {
    auto record =
        Script::create("Login", "#!/bin/sh\necho \"got=$TARNWICK_FROM_PROFILE\"\n", false);
    record->setKeepLog(true);
    const RunningScriptPtr running =
        executor.start(StartRequest{record, RunOrigin::menu, {}, {}, {}}).runningScript();
    if (!running || !waitUntil([&] { return running->hasEnded(); })) {
        return QStringLiteral("<no run>");
    }
    return running->logs.value();
}

void photograph(const QString& name) {
    const QString folder = qEnvironmentVariable("TARNWICK_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        return;
    }
    QTest::qWait(200); // let the window manager draw the frame
    QCOMPARE(QProcess::execute("import", {"-window", "root", folder + "/" + name}), 0);
}

} // namespace

class TestLoginEnvironment : public QObject {
    Q_OBJECT

private slots:
    void settingFollowsTheLoginShell() {
        TestEnvironment environment;
        QDir().mkpath(environment.path(".config"));
        qunsetenv("TARNWICK_FROM_PROFILE");
        writeProfile(environment.path(), "export TARNWICK_FROM_PROFILE=from-the-profile\n");
        ScriptsManager scripts;
        ScriptsPreferences pane(&scripts);
        pane.setWindowTitle(QStringLiteral("Settings"));
        pane.resize(560, 620);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        LoginEnvironmentLoader loader("/bin/sh");
        ScriptExecutorManager executor;
        QCheckBox* box = pane.loginShellEnvironmentCheckBox();
        QLabel* status = pane.loginShellEnvironmentStatus();
        QVERIFY(!box->isChecked());
        QVERIFY(status->isHidden());
        QCOMPARE(runOutput(executor), QStringLiteral("got=\n"));

        // Turned on: read once, then runs get it.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QVERIFY(UserDefaults::standard().boolValue(PreferenceKeys::useLoginShellEnvironment));
        QVERIFY(waitUntil([&] {
            return LoginEnvironmentStatus::shared().value().state ==
                   LoginEnvironmentStatus::State::read;
        }));
        QVERIFY(status->isVisible());
        QVERIFY2(status->text().startsWith("Scripts get the environment of /bin/sh as a login "
                                           "shell ("),
                 qPrintable(status->text()));
        QCOMPARE(runOutput(executor), QStringLiteral("got=from-the-profile\n"));
        photograph("login-environment-read.png");

        // A change of the profile counts only once it is read again.
        writeProfile(environment.path(), "export TARNWICK_FROM_PROFILE=changed\n");
        QCOMPARE(runOutput(executor), QStringLiteral("got=from-the-profile\n"));

        // Turned off: the application's own environment.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QVERIFY(!UserDefaults::standard().boolValue(PreferenceKeys::useLoginShellEnvironment));
        QVERIFY(status->isHidden());
        QCOMPARE(runOutput(executor), QStringLiteral("got=\n"));

        // A profile that hangs: five seconds, then the pane tells it and runs go on as before.
        writeProfile(environment.path(), "export TARNWICK_FROM_PROFILE=late\nsleep 60\n");
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QCOMPARE(LoginEnvironmentStatus::shared().value().state,
                 LoginEnvironmentStatus::State::reading);
        QVERIFY(status->text().startsWith("Reading the environment of /bin/sh"));
        // The window answers meanwhile: the read is off its thread.
        QCOMPARE(runOutput(executor), QStringLiteral("got=\n"));
        QVERIFY(waitUntil([&] {
            return LoginEnvironmentStatus::shared().value().state ==
                   LoginEnvironmentStatus::State::failed;
        }));
        qInfo("the hanging login shell was given up after %lld ms", clock.elapsed());
        QCOMPARE(status->text(), QStringLiteral("\u201C/bin/sh -l\u201D did not finish within 5 s. "
                                                "Scripts get Tarnwick's own environment."));
        QVERIFY(status->isVisible());
        QCOMPARE(runOutput(executor), QStringLiteral("got=\n"));
        photograph("login-environment-timeout.png");
    }

    // On at start: read at once.
    void onAtStartIsRead() {
        TestEnvironment environment;
        QDir().mkpath(environment.path(".config"));
        writeProfile(environment.path(), "export TARNWICK_FROM_PROFILE=at-start\n");
        UserDefaults::standard().setValue(PreferenceKeys::useLoginShellEnvironment, true);
        LoginEnvironmentLoader loader("/bin/bash");
        QSignalSpy finished(&loader, &LoginEnvironmentLoader::finished);
        QVERIFY(finished.wait(20000));
        ScriptExecutorManager executor;
        QCOMPARE(runOutput(executor), QStringLiteral("got=at-start\n"));
    }
};

QTEST_MAIN(TestLoginEnvironment)
#include "tst_loginenvironment.moc"
