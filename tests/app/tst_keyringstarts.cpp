// Secrets in the real keyring, as a user meets them: the real application under Xvfb (keys from
// xdotool) and the real gnome-keyring-daemon on the test's own bus (which activates nothing, so
// no unlock prompt can be shown: a locked keyring stays locked, as when the user cancels).
// Typed once into the form, the secret is saved in the keyring; the next hot-key start and a
// `tarnwick run` need no form; locked, the form asks again. The secret is then in no file under
// the test's home and XDG folders, nor in what the application and the keyring wrote.
#include "KeyringDaemon.h"
#include "WaitUntil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray scriptId = "E0000000-0000-4000-8000-0000000000A1";
const QByteArray secret = "kr-e2e-5ecret-31";

QString tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void xdotool(const QStringList& arguments) {
    QCOMPARE(QProcess::execute("xdotool", arguments), 0);
}

QString findWindow(const QString& title) {
    return tool("xdotool", {"search", "--onlyvisible", "--name", title}).section('\n', 0, 0);
}

QString waitForWindow(const QString& title, int timeoutMs = 20000) {
    QString id;
    waitUntil(
        [&] {
            id = findWindow(title);
            return !id.isEmpty();
        },
        timeoutMs);
    return id;
}

} // namespace

class TestKeyringStarts : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    KeyringDaemon keyring;
    QProcess app;

    QString path(const QString& relative) const { return home.path() + "/" + relative; }
    QString data() const { return path("data/io.tarnwick.Tarnwick"); }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", path("data"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_STATE_HOME", path("state"));
        env.insert("XDG_CACHE_HOME", path("cache"));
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
    QByteArray received() const {
        QFile in(path("received"));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    QByteArray expected(const QByteArray& trigger) const {
        return "trigger=" + trigger + "\nwho=world\ntoken=" + QByteArray::number(secret.size()) +
               "\n";
    }
    // What the real keyring holds for the script's parameter ("" when nothing).
    QByteArray inKeyring() const {
        QProcess lookup;
        lookup.setProcessEnvironment(environment());
        lookup.start("secret-tool",
                     {"lookup", "script-id", QString::fromLatin1(scriptId), "parameter", "token"});
        lookup.waitForFinished(15000);
        return lookup.readAllStandardOutput();
    }
    void pressHotKey() { xdotool({"key", "ctrl+shift+k"}); }

private slots:
    void initTestCase() {
        QVERIFY(home.isValid());
        if (!KeyringDaemon::installed() ||
            QStandardPaths::findExecutable("secret-tool").isEmpty()) {
            QSKIP("gnome-keyring-daemon and secret-tool are needed");
        }
        for (const char* folder :
             {"data/io.tarnwick.Tarnwick", "config", "state", "cache", "run", "tmp"}) {
            QVERIFY(QDir().mkpath(path(folder)));
        }
        QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(keyring.start(environment()));
        write(data() + "/Tarnwick.json",
              "[{\"id\": \"" + scriptId +
                  "\", \"name\": \"Deploy\", \"content\": \"#!/bin/sh\\n"
                  "{ echo \\\"trigger=$TARNWICK_TRIGGER\\\"; echo \\\"who=$TARNWICK_PARAM_who\\\"; "
                  "echo \\\"token=${#TARNWICK_PARAM_token}\\\"; } > \\\"$HOME/received\\\"\\n\", "
                  "\"keepLog\": false, \"language\": \"bash\", \"bookmark\": null, "
                  "\"category\": \"\"}]\n");
        write(data() + "/ScriptOptions.json",
              "[{\"id\": \"" + scriptId +
                  "\", \"parameters\": [{\"name\": \"who\", \"default\": \"world\"}, "
                  "{\"name\": \"token\", \"label\": \"Token\", \"kind\": \"secret\", "
                  "\"required\": true, \"keyring\": true}]}]\n");
        write(data() + "/HotKeys.json",
              "[{\"id\":\"" + scriptId + "\",\"key\":\"k\",\"modifiers\":393216}]");
        app.setProcessEnvironment(environment());
        app.setStandardErrorFile(path("tmp/app.log"));
        app.start(TARNWICK_EXECUTABLE, QStringList());
        QVERIFY(app.waitForStarted());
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

    void typedOnceItIsSavedInTheKeyring() {
        QVERIFY(inKeyring().isEmpty());
        // The hot key is bound shortly after the window shows: pressed until the form is there.
        QString form;
        QVERIFY(waitUntil([&] {
            pressHotKey();
            form = waitForWindow("^Deploy", 1000);
            return !form.isEmpty();
        }));
        // The secret field is the second; the form's line says it is not saved yet.
        QVERIFY(waitUntil([&] { return tool("xdotool", {"getwindowfocus"}) == form; }));
        xdotool({"key", "Tab"});
        xdotool({"type", "--delay", "15", QString::fromLatin1(secret)});
        xdotool({"key", "Return"});
        QVERIFY(waitUntil([&] { return !received().isEmpty(); }));
        QCOMPARE(received(), expected("hotkey"));
        QVERIFY(waitUntil([&] { return inKeyring() == secret; }, 15000));
    }

    void theNextHotKeyStartNeedsNoForm() {
        QFile::remove(path("received"));
        pressHotKey();
        bool formSeen = false;
        QVERIFY(waitUntil([&] {
            formSeen = formSeen || !findWindow("^Deploy").isEmpty();
            return !received().isEmpty();
        }));
        QCOMPARE(received(), expected("hotkey"));
        QVERIFY(!formSeen);
        QVERIFY(findWindow("^Deploy").isEmpty());
    }

    void theCommandLineTakesItFromTheKeyringToo() {
        QFile::remove(path("received"));
        QProcess command;
        command.setProcessEnvironment(environment());
        command.start(TARNWICK_EXECUTABLE, {"run", "Deploy", "--wait"});
        QVERIFY(command.waitForFinished(30000));
        QCOMPARE(command.exitCode(), 0);
        QVERIFY2(!command.readAllStandardError().contains(secret), "told the secret");
        QCOMPARE(received(), expected("command-line"));
    }

    void aLockedKeyringMeansTheFormAsks() {
        QVERIFY(KeyringDaemon::lock());
        QFile::remove(path("received"));
        pressHotKey();
        const QString form = waitForWindow("^Deploy");
        QVERIFY(!form.isEmpty());
        QVERIFY(received().isEmpty());
        QVERIFY(waitUntil([&] { return tool("xdotool", {"getwindowfocus"}) == form; }));
        xdotool({"key", "Tab"});
        xdotool({"type", "--delay", "15", QString::fromLatin1(secret)});
        xdotool({"key", "Return"});
        QVERIFY(waitUntil([&] { return !received().isEmpty(); }));
        QCOMPARE(received(), expected("hotkey"));
        // And without a keyring to answer, the command line says where a value can come from.
        QProcess command;
        command.setProcessEnvironment(environment());
        command.start(TARNWICK_EXECUTABLE, {"run", "Deploy", "--wait"});
        QVERIFY(command.waitForFinished(30000));
        QCOMPARE(command.exitCode(), 64);
        const QByteArray said = command.readAllStandardError();
        QVERIFY2(said.contains("could not be taken from the keyring (The keyring stayed locked"),
                 said.constData());
        QVERIFY(said.contains("--param-file token=PATH"));
    }

    void theSecretIsKeptNowhereElse() {
        QDirIterator files(home.path(), QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        int looked = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly)) {
                ++looked;
                QVERIFY2(!file.readAll().contains(secret), qPrintable(file.fileName()));
            }
        }
        // The library, the options, the history, the keyring's own file, the application's log.
        QVERIFY(looked >= 5);
        QVERIFY(!keyring.output().contains(secret));
    }
};

QTEST_GUILESS_MAIN(TestKeyringStarts)
#include "tst_keyringstarts.moc"
