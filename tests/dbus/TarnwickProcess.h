/*
 * Runs the tarnwick executable in a temporary home and gives tests the fixtures and expected
 * output to compare with. TarnwickHome makes the folders and points HOME, the XDG variables and
 * TMPDIR into them; a test writes the library first and then starts the long-lived instance or
 * runs single commands to their end. Starting a process does not mean that it can answer yet, so a
 * test waits with waitForInstance before it relies on the instance. The functions at the end build
 * the JSON of the library and of the script options as text, and other code cuts and extends that
 * text by its exact ending.
 */
#pragma once

// The real tarnwick binary in a private home: the instance (on the test's session bus) and the
// command line, with their output and exit status.
#include "WaitUntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <optional>

// The status stays -1 when the command was killed, crashed or ran out of time, so it cannot be
// mistaken for a status the command chose itself.
struct CommandResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class TarnwickHome {
public:
    TarnwickHome() {
        QDir().mkpath(dataDirectory());
        QDir().mkpath(dir.path() + "/config");
        QDir().mkpath(runtimeDirectory());
        // The XDG rules want the runtime folder open to its owner only, and Qt checks its mode.
        QFile::setPermissions(runtimeDirectory(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path(const QString& relative) const { return dir.path() + "/" + relative; }
    QString dataDirectory() const { return dir.path() + "/data/io.tarnwick.Tarnwick"; }
    QString runtimeDirectory() const { return dir.path() + "/run"; }
    QString libraryFile() const { return dataDirectory() + "/Tarnwick.json"; }

    // Pretty-printed on purpose: the application saves it compact, so a save shows.
    void writeLibrary(const QByteArray& json) const {
        QFile file(libraryFile());
        // A failing QVERIFY returns from this helper only; the calling test goes on until its next
        // check.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }
    // A missing file and an empty one both give an empty array.
    QByteArray library() const {
        QFile file(libraryFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QProcessEnvironment environment() const {
        // Starting from the system's environment keeps PATH and the address of the test's session
        // bus.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path());
        env.insert("XDG_DATA_HOME", dir.path() + "/data");
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        env.insert("XDG_STATE_HOME", dir.path() + "/state");
        env.insert("XDG_RUNTIME_DIR", runtimeDirectory());
        env.insert("TMPDIR", dir.path());
        return env;
    }

    // The application itself; `arguments` may hold launch arguments.
    void startInstance(QProcess& process, const QStringList& arguments = {}) const {
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(TARNWICK_EXECUTABLE, arguments);
        QVERIFY(process.waitForStarted());
    }

    // A command of the command line, to its end.
    // With `input`, that is its standard input, then its end.
    CommandResult command(const QStringList& arguments, QProcessEnvironment env = {},
                          int timeoutMs = 20000,
                          const std::optional<QByteArray>& input = std::nullopt) const {
        // An empty environment stands for the default one, so a command cannot be run with no
        // variables at all.
        if (env.isEmpty()) {
            env = environment();
        }
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(TARNWICK_EXECUTABLE, arguments);
        CommandResult result;
        // Closing the channel gives the command its end of input, even when `input` is empty.
        // Without `input` the pipe stays open, and a command that reads it would wait until the
        // timeout.
        if (process.waitForStarted() && input) {
            process.write(*input);
            process.closeWriteChannel();
        }
        // On a timeout the output so far is dropped: `out` stays empty, and `err` holds only this
        // text.
        if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            result.err = "did not finish";
            return result;
        }
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        // This is about the command's own end. A script killed by a signal is different: the
        // command then exits normally with 128 plus the signal's number.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return result;
    }

private:
    // The folder is deleted with this object, so a process using it has to end first.
    QTemporaryDir dir;
};

inline bool instanceOnBus() {
    // An invalid reply counts as no instance.
    const auto reply =
        QDBusConnection::sessionBus().interface()->isServiceRegistered("io.tarnwick.Tarnwick");
    return reply.isValid() && reply.value();
}

inline bool waitForInstance(bool present, int timeoutMs = 10000) {
    return waitUntil([present] { return instanceOnBus() == present; }, timeoutMs, 20);
}

// SIGTERM comes first, so that the program can end in its own way, and SIGKILL only after 10 s. A
// process that was never started is left alone.
inline void stopInstance(QProcess& process) {
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
    }
}

// One record of the library file.
inline QByteArray record(const QByteArray& id, const QByteArray& name, const QByteArray& content,
                         const QByteArray& category = "", bool keepLog = false) {
    QByteArray escaped = content;
    // Backslashes are doubled first; done last, that step would also double the ones added for
    // quotes and line ends. Only the content is escaped, so id, name and category must hold no
    // quote or backslash.
    escaped.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n");
    return "  {\"id\": \"" + id + "\", \"name\": \"" + name + "\", \"content\": \"" + escaped +
           "\", \"keepLog\": " + (keepLog ? "true" : "false") +
           ", \"language\": \"bash\", \"bookmark\": null, \"category\": \"" + category + "\"}";
}

// The library every test of this folder uses.
inline QByteArray testLibrary() {
    // Tests compare the output of `list` by position, so a record added in the middle moves the
    // expected rows.
    const QList<QByteArray> records = {
        record("A0000000-0000-4000-8000-000000000001", "Succeed",
               "#!/bin/sh\necho out\necho err >&2\n", "Net"),
        record("A0000000-0000-4000-8000-000000000002", "Exit three",
               "#!/bin/sh\necho three\nexit 3\n"),
        record("A0000000-0000-4000-8000-000000000003", "Killed",
               "#!/bin/sh\necho before\nkill -KILL $$\necho after\n"),
        record("A0000000-0000-4000-8000-000000000004", "Twice", "#!/bin/sh\necho first\n"),
        record("A0000000-0000-4000-8000-000000000005", "Twice", "#!/bin/sh\necho second\n"),
        record("A0000000-0000-4000-8000-000000000006", "Empty", ""),
        record("A0000000-0000-4000-8000-000000000007", "No interpreter", "echo hi\n"),
        record("A0000000-0000-4000-8000-000000000008", "Sleep",
               "#!/bin/sh\necho sleeping\nexec sleep 30\n"),
        record("A0000000-0000-4000-8000-000000000009", "Lines",
               "#!/bin/sh\ni=0\nwhile [ $i -lt 20000 ]; do echo \"line $i of the output\"; "
               "i=$((i+1));\n"
               "if [ $i = 10000 ]; then sleep 0.3; fi; done\n"),
        record("A0000000-0000-4000-8000-00000000000A", "Arguments", "#!/bin/sh\necho \"$1 $2\"\n"),
        // What a run receives: the arguments after the three, its variables and its folder.
        record("A0000000-0000-4000-8000-00000000000B", "Context",
               "#!/bin/sh\nshift 3\nfor a in \"$@\"; do echo \"arg=$a\"; done\n"
               "echo \"trigger=$TARNWICK_TRIGGER name=$TARNWICK_SCRIPT_NAME\"\n"
               "echo \"greeting=$GREETING\"\necho \"pwd=$(pwd)\"\n"),
    };
    // Code that adds records cuts off exactly these last three bytes.
    return "[\n" + records.join(",\n") + "\n]\n";
}

// What "Lines" writes (half of it after a pause, so that a follower sees it come).
// Run options of "Context": a folder of its own and a variable taken from the environment.
inline QByteArray testScriptOptions(const QString& folder) {
    // The text must end in "]\n", because the caller cuts two bytes to add more entries. $HOME
    // stays unexpanded here; the test expects the script to see the folder's path.
    return "[{\"id\": \"A0000000-0000-4000-8000-00000000000B\", \"workingFolder\": \"" +
           folder.toUtf8() + "\", \"environment\": [\"GREETING=hi $HOME\"]}]\n";
}

inline QByteArray linesOutput() {
    QByteArray text;
    for (int i = 0; i < 20000; ++i) {
        text += "line " + QByteArray::number(i) + " of the output\n";
    }
    return text;
}
