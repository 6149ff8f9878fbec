// The parameter form of the real application, driven as a user does with the X server's own
// key presses (xdotool): started by a hot key, from the quick launcher and from the window,
// filled, run with Enter or cancelled with Escape; what the script received, as it wrote it.
#include "WaitUntil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <unistd.h>

namespace {

const QByteArray scriptId = "E0000000-0000-4000-8000-000000000001";
const QByteArray secret = "tok-5ecret-77";

QString tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void xdotool(const QStringList& arguments) {
    QCOMPARE(QProcess::execute("xdotool", arguments), 0);
}

// The id of a visible window whose title matches, once there is one.
QString waitForWindow(const QString& title, int timeoutMs = 20000) {
    QString id;
    waitUntil(
        [&] {
            id = tool("xdotool", {"search", "--onlyvisible", "--name", title}).section('\n', 0, 0);
            return !id.isEmpty();
        },
        timeoutMs);
    return id;
}

// Until the window has the keyboard: keys typed before would go elsewhere.
bool waitForFocus(const QString& id) {
    return waitUntil([&] { return tool("xdotool", {"getwindowfocus"}) == id; });
}

} // namespace

class TestParameterStarts : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    QProcess app;

    QString path(const QString& relative) const { return home.path() + "/" + relative; }
    QString data() const { return path("data/io.tarnwick.Tarnwick"); }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", path("data"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_STATE_HOME", path("state"));
        env.insert("XDG_RUNTIME_DIR", path("run"));
        env.insert("TMPDIR", path("tmp"));
        env.insert("QT_QPA_PLATFORM", "xcb");
        return env;
    }
    static void write(const QString& file, const QByteArray& text) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    // What the script wrote for the run started from `trigger`.
    QByteArray received(const QString& trigger) const {
        QFile in(path("received-" + trigger));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    QString fillAndRun(const QString& title, const QStringList& keys) {
        const QString form = waitForWindow(title);
        if (form.isEmpty() || !waitForFocus(form)) {
            return {};
        }
        for (const QString& key : keys) {
            if (key.startsWith("type:")) {
                xdotool({"type", "--delay", "15", key.mid(5)});
            } else {
                xdotool({"key", key});
            }
        }
        return form;
    }

private slots:
    void initTestCase() {
        QVERIFY(home.isValid());
        for (const char* folder : {"data/io.tarnwick.Tarnwick", "config", "state", "run", "tmp"}) {
            QVERIFY(QDir().mkpath(path(folder)));
        }
        QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Writes what it got into a file named after what started it.
        write(data() + "/Tarnwick.json",
              "[{\"id\": \"" + scriptId +
                  "\", \"name\": \"Deploy\", \"content\": \"#!/bin/sh\\n"
                  "{ echo \\\"first=$1\\\"; echo \\\"who=$TARNWICK_PARAM_who\\\"; "
                  "echo \\\"tokenlength=${#TARNWICK_PARAM_token}\\\"; } > "
                  "\\\"$HOME/received-$TARNWICK_TRIGGER\\\"\\n"
                  // Waits, for its command line to be read.
                  "if [ \\\"$1\\\" = hold ]; then echo $$ > \\\"$HOME/held.pid\\\"; sleep 30; fi\\n"
                  "\", \"keepLog\": false, "
                  "\"language\": \"bash\", \"bookmark\": null, \"category\": \"\"}]\n");
        write(data() + "/ScriptOptions.json",
              "[{\"id\": \"" + scriptId +
                  "\", \"argumentsFirst\": true, \"parametersAsArguments\": true, "
                  "\"parameters\": [{\"name\": \"who\", \"label\": \"Who\", \"default\": "
                  "\"world\", \"required\": true}, {\"name\": \"token\", \"label\": \"Token\", "
                  "\"kind\": \"secret\", \"required\": true}]}]\n");
        // Control+Shift+K.
        write(data() + "/HotKeys.json",
              "[{\"id\":\"" + scriptId + "\",\"key\":\"k\",\"modifiers\":393216}]");
        app.setProcessEnvironment(environment());
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(TARNWICK_EXECUTABLE, QStringList());
        QVERIFY(app.waitForStarted());
        // Without a tray the window comes up; the hot key is bound once it is there.
        QVERIFY(!waitForWindow("^Tarnwick$").isEmpty());
    }

    void cleanupTestCase() {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(10000)) {
                app.kill();
                app.waitForFinished();
            }
        }
    }

    void hotKeyShowsTheFormAndEnterRuns() {
        // Registered shortly after the window shows: pressed again until the form is there.
        QString form;
        QVERIFY(waitUntil([&] {
            xdotool({"key", "ctrl+shift+k"});
            form = waitForWindow("^Deploy", 1000);
            return !form.isEmpty();
        }));
        QVERIFY(!fillAndRun("^Deploy", {"ctrl+a", "type:ann", "Tab", "type:" + secret, "Return"})
                     .isEmpty());
        QVERIFY(waitUntil([&] { return !received("hotkey").isEmpty(); }));
        QCOMPARE(received("hotkey"),
                 "first=ann\nwho=ann\ntokenlength=" + QByteArray::number(secret.size()) + "\n");
    }

    void escapeCancels() {
        xdotool({"key", "ctrl+shift+k"});
        const QString form = fillAndRun("^Deploy", {"Escape"});
        QVERIFY(!form.isEmpty());
        QVERIFY(waitUntil([&] { return waitForWindow("^Deploy", 0).isEmpty(); }));
        // Proving that nothing starts needs a wait: a run would write its file within it.
        QTest::qWait(1000);
        QCOMPARE(QDir(home.path()).entryList({"received-*"}), QStringList{"received-hotkey"});
    }

    void launcherStartsFromTheLastValues() {
        QProcess launcher;
        launcher.setProcessEnvironment(environment());
        launcher.start(TARNWICK_EXECUTABLE, {"launcher"});
        QVERIFY(launcher.waitForFinished(20000));
        QCOMPARE(launcher.exitCode(), 0);
        const QString box = waitForWindow("^Run script");
        QVERIFY(!box.isEmpty());
        QVERIFY(waitForFocus(box));
        xdotool({"type", "--delay", "15", "Deploy"});
        xdotool({"key", "Return"});
        // "ann" is there from the last start; only the secret is asked again.
        QVERIFY(!fillAndRun("^Deploy", {"Tab", "type:" + secret, "Return"}).isEmpty());
        QVERIFY(waitUntil([&] { return !received("window").isEmpty(); }));
        QCOMPARE(received("window"),
                 "first=ann\nwho=ann\ntokenlength=" + QByteArray::number(secret.size()) + "\n");
    }

    void windowRunButtonShowsTheForm() {
        const QString window = waitForWindow("^Tarnwick$");
        QVERIFY(!window.isEmpty());
        // The script's row in the sidebar: the only script, so the last row ("Scripts" comes
        // after the History section, whose rows depend on the runs before).
        xdotool({"windowactivate", "--sync", window});
        xdotool({"mousemove", "--window", window, "57", "137", "click", "1"});
        QVERIFY(waitForFocus(window));
        xdotool({"key", "End"});
        QFile::remove(path("received-window"));
        QVERIFY(waitUntil([&] {
            xdotool({"key", "ctrl+r"}); // the ▶ button's key
            return !waitForWindow("^Deploy", 1000).isEmpty();
        }));
        QVERIFY(
            !fillAndRun("^Deploy", {"ctrl+a", "type:bea", "Tab", "type:x", "Return"}).isEmpty());
        QVERIFY(waitUntil([&] { return !received("window").isEmpty(); }));
        QCOMPARE(received("window"), QByteArray("first=bea\nwho=bea\ntokenlength=1\n"));
    }

    void theSecretIsKeptNowhere() {
        QFile values(data() + "/ParameterValues.json");
        QByteArray text;
        // Written in the background: the last start's values come shortly after it.
        QVERIFY2(waitUntil([&] {
                     QFile file(values.fileName());
                     text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                     return text.contains("\"who\": \"bea\"");
                 }),
                 text.constData());
        QCOMPARE(values.permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int looked = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly)) {
                ++looked;
                QVERIFY2(!file.readAll().contains(secret), qPrintable(file.fileName()));
            }
        }
        QVERIFY(looked >= 5);
    }

    // Every user can read a process's command line: with the values also passed as arguments,
    // the secret is still not among them (read as another user, as an onlooker would).
    void theSecretIsNotInTheCommandLine() {
        if (geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty()) {
            QSKIP("reading as another uid needs root and setpriv");
        }
        QFile::remove(path("held.pid"));
        QString form;
        QVERIFY(waitUntil([&] {
            xdotool({"key", "ctrl+shift+k"});
            form = waitForWindow("^Deploy", 1000);
            return !form.isEmpty();
        }));
        QVERIFY(!fillAndRun("^Deploy", {"ctrl+a", "type:hold", "Tab", "type:" + secret, "Return"})
                     .isEmpty());
        QByteArray pid;
        QVERIFY(waitUntil([&] {
            QFile file(path("held.pid"));
            pid = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
            return !pid.isEmpty();
        }));
        const auto asNobody = [](const QString& file) {
            QProcess reader;
            reader.start("setpriv",
                         {"--reuid=65534", "--regid=65534", "--clear-groups", "cat", file});
            reader.waitForFinished(10000);
            return std::pair(reader.exitCode(), reader.readAllStandardOutput());
        };
        const auto [status, commandLine] = asNobody("/proc/" + pid + "/cmdline");
        ::kill(-pid.toInt(), SIGTERM); // the run's process group
        ::kill(pid.toInt(), SIGTERM);
        QCOMPARE(status, 0);
        QVERIFY2(commandLine.contains(QByteArray("hold", 5)), commandLine.constData());
        QVERIFY2(!commandLine.contains(secret), commandLine.constData());
        // Its environment, where the secret is, is the user's own.
        const auto [environmentStatus, environment] = asNobody("/proc/" + pid + "/environ");
        QVERIFY(environmentStatus != 0);
        QVERIFY(!environment.contains(secret));
    }
};

QTEST_GUILESS_MAIN(TestParameterStarts)
#include "tst_parameterstarts.moc"
