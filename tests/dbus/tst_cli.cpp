// The command line of the real binary. Built twice: against a running instance on the test's
// session bus, and (TARNWICK_HEADLESS) with no instance, where `run` runs the script itself; the
// same table must give the same results both ways.
#include "TarnwickProcess.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Upper-case digits only, with the line end required, so a message or an empty answer does not
// pass for a run's id.
const QByteArray uuidLine = R"(^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\n$)";

// Prints what it got of its parameters; of the secret only its length, so that the secret's
// text can be looked for everywhere afterwards.
const QByteArray printsParameters = "#!/bin/sh\necho \"count=$# first=$1 fourth=$4\"\n"
                                    "echo \"who=$TARNWICK_PARAM_who mode=$TARNWICK_PARAM_mode\"\n"
                                    "echo \"token=${#TARNWICK_PARAM_token}\"\n";

// Declarations of both: values also as arguments; "Params" with "$1" the first of them.
const QByteArray parameterOptions =
    R"({"id": "C0000000-0000-4000-8000-000000000004", "parametersAsArguments": true,
  "argumentsFirst": true, "parameters": [{"name": "who", "required": true},
  {"name": "mode", "kind": "choice", "choices": ["dev", "prod"], "default": "dev"},
  {"name": "token", "kind": "secret"}]},
 {"id": "C0000000-0000-4000-8000-000000000005", "parametersAsArguments": true,
  "parameters": [{"name": "who", "required": true},
  {"name": "mode", "kind": "choice", "choices": ["dev", "prod"], "default": "dev"},
  {"name": "token", "kind": "secret"}]},
 {"id": "C0000000-0000-4000-8000-000000000007", "parameters": [
  {"name": "who", "default": "k"},
  {"name": "token", "kind": "secret", "required": true, "keyring": true}]})";

// An unusual text, so that finding it in a file or an output can only mean that it leaked. Scripts
// print its length, 19, which proves that it arrived without showing it.
const QByteArray secretValue = "t0k-never-stored-91";

// The shared library and two records of this test's own: output that is not text, and a run
// that tells its process id and waits.
QByteArray cliLibrary() {
    // Without its closing bracket the shared list ends right after its last record, and each
    // further record can follow a comma.
    QByteArray library = testLibrary();
    library.chop(3); // "\n]\n"
    // `list` keeps this order: eleven shared records, then these seven. "Waits" writes $$ before
    // exec, and exec keeps the process id, so the file names the sleeping process itself. "Ignores
    // interrupts" relies on an ignored signal staying ignored across exec, so its sleep does not
    // react to SIGINT either. Both print "ready" only after that preparation, which lets a test
    // send signals as soon as it has seen the word.
    return library + ",\n" +
           record("C0000000-0000-4000-8000-000000000001", "Exact bytes",
                  "#!/bin/sh\nprintf 'a\\000b\\377c\\n'\nprintf 'e\\000\\376\\n' >&2\n"
                  "printf 'z\\n'\nexit 7\n") +
           ",\n" +
           record("C0000000-0000-4000-8000-000000000002", "Waits",
                  "#!/bin/sh\necho $$ > \"$HOME/waits.pid\"\necho ready\nexec sleep 30\n") +
           ",\n" +
           record("C0000000-0000-4000-8000-000000000003", "Ignores interrupts",
                  "#!/bin/sh\ntrap '' INT\necho ready\nexec sleep 30\n") +
           ",\n" + record("C0000000-0000-4000-8000-000000000004", "Params", printsParameters) +
           ",\n" +
           record("C0000000-0000-4000-8000-000000000005", "Params legacy", printsParameters) +
           ",\n" +
           // 200 MiB of NUL bytes, one at a time, with the count so far in a file.
           record("C0000000-0000-4000-8000-000000000006", "Floods",
                  "#!/bin/sh\ni=0\nwhile [ $i -lt 200 ]; do\n  head -c 1048576 /dev/zero\n"
                  "  i=$((i+1))\n  echo $i > \"$HOME/floods.count\"\ndone\n") +
           ",\n" + record("C0000000-0000-4000-8000-000000000007", "Keyed", printsParameters) +
           "\n]\n";
}

// Signal 0 delivers nothing and only checks that the process exists. Any error but ESRCH, such as
// a missing permission, still means that it is there, and so does a process that has ended but has
// not been waited for.
bool processGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

#ifdef TARNWICK_HEADLESS
// A value in kB from /proc/PID/status ("VmRSS:", "VmHWM:"); -1 when the process is gone.
long statusKiB(pid_t pid, const QByteArray& key) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // A line looks like "VmRSS:    1234 kB": after the key is cut and the blanks are trimmed, the
    // first word is the number. The key must include its colon.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
        }
    }
    // A process that has ended but has not been waited for still has this file, yet without memory
    // lines, so it gives -1 as well.
    return -1;
}
#endif

} // namespace

// Each test runs the real command in one shared home and checks status, standard output and
// standard error. initTestCase fills the home once, and the tests after it share its library,
// options and run history, so a test must not rely on an empty history. The two builds differ in
// commandEnvironment, in whether `instance` is started, and in the tests that make sense only with
// or without an instance. Tests that need another library make a TarnwickHome of their own.
class TestCommandLine : public QObject {
    Q_OBJECT
    TarnwickHome home;
    // Started only in the build with an instance; in the other it stays a process that never ran,
    // which stopInstance accepts.
    QProcess instance;
    // What the file held before the first command, for the comparison at the end of the headless
    // build.
    QByteArray libraryBefore;
    // The files of --param-file, outside the home where the secret is looked for.
    QTemporaryDir values;
    QString valuePath(const QString& name) const { return values.path() + "/" + name; }

    // Without an instance: also without a display and without any session bus.
    QProcessEnvironment commandEnvironment() const {
        QProcessEnvironment env = home.environment();
#ifdef TARNWICK_HEADLESS
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        // An address that leads nowhere rather than none: with the variable missing, a D-Bus
        // library may look for a bus in the usual place or start one.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path("no-bus"));
#endif
        return env;
    }
    CommandResult tarnwick(const QStringList& arguments) const {
        return home.command(arguments, commandEnvironment());
    }

    // Waits until the process wrote `text` on standard output.
    static bool waitForOutput(QProcess& process, QByteArray& out, const QByteArray& text) {
        // What is read is added to `out`, so a text that arrives in two pieces is still found, and
        // the caller keeps everything that came before it. Only standard output is taken; standard
        // error stays in the process object for later.
        QElapsedTimer timer;
        timer.start();
        while (!out.contains(text) && timer.elapsed() < 15000) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        return out.contains(text);
    }

private slots:
    void initTestCase() {
        // Library and options have to be in place before the instance starts below, so that it
        // finds them from the beginning.
        home.writeLibrary(cliLibrary());
        libraryBefore = home.library();
        QVERIFY(QDir().mkpath(home.path("work")));
        QFile options(home.dataDirectory() + "/ScriptOptions.json");
        QVERIFY(options.open(QIODevice::WriteOnly));
        // Cutting the last two bytes, "]\n", leaves the array open after its first entry, so that
        // the entries of parameterOptions can follow.
        options.write(testScriptOptions(home.path("work")).chopped(2) + ",\n" + parameterOptions +
                      "]\n");
        options.close();
        // Values for --param-file.
        for (const auto& [name, content] :
             {std::pair<QString, QByteArray>{"token.txt", secretValue + "\n"},
              {"lines.txt", "a\nb\n\n"},
              {"nul.txt", QByteArray("ab\0c\n", 5)}}) {
            // The file is closed at the end of each turn, which puts its bytes on disk before a
            // command reads them. The entry for nul.txt gives its length, 5, because a plain C
            // string would end at the NUL after "ab".
            QFile file(valuePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
#ifndef TARNWICK_HEADLESS
        // What the instance logs goes to a file, to look for a secret in it afterwards.
        instance.setProcessEnvironment(home.environment());
        instance.setStandardErrorFile(home.path("instance.log"));
        instance.start(TARNWICK_EXECUTABLE, QStringList());
        QVERIFY(instance.waitForStarted());
        // waitForStarted only tells that the process runs. Commands can reach the instance once
        // its name is on the bus, and start-up may take far longer than a single command.
        QVERIFY(waitForInstance(true, 30000));
#else
        // A failure here skips all the tests, since results with an instance around would say
        // nothing about running without one.
        QVERIFY(!instanceOnBus());
#endif
    }

    void cleanupTestCase() {
#ifdef TARNWICK_HEADLESS
        // Read only: the library file is exactly as written, and nothing was added beside it.
        QCOMPARE(home.library(), libraryBefore);
        // The list is sorted by name, so the options come before the library. The runs did leave a
        // history, but under the state folder, not here.
        QCOMPARE(QDir(home.dataDirectory()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 (QStringList{"ScriptOptions.json", "Tarnwick.json"}));
#endif
        stopInstance(instance);
    }

    void runWaitPassesTheExitStatusAndOutput_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("exit 3") << QStringList{"run", "Exit three", "--wait"} << 3
                                << QByteArray("three\n");
        // A script ended by a signal is reported as shells do it: 128 + 9 = 137. The script kills
        // itself before its last echo, so "after" must not appear.
        QTest::newRow("killed by SIGKILL")
            << QStringList{"run", "--wait", "Killed"} << 128 + 9 << QByteArray("before\n");
        // Two records are called "Twice". The id picks the second one, where the name alone is
        // refused with 125.
        QTest::newRow("by id, shared name")
            << QStringList{"run", "A0000000-0000-4000-8000-000000000005", "--wait"} << 0
            << QByteArray("second\n");
        // A script gets three arguments ahead of its own, and it prints the first two of them
        // here.
        QTest::newRow("arguments")
            << QStringList{"run", "Arguments", "--wait"} << 0 << QByteArray("/bin/sh -c\n");
        // The 20000 lines come in two halves with a pause between them, so the command must
        // neither stop at the pause nor mix up the pieces.
        QTest::newRow("long output in order")
            << QStringList{"run", "Lines", "--wait"} << 0 << linesOutput();
        QTest::newRow("after --") << QStringList{"run", "--wait", "--", "Exit three"} << 3
                                  << QByteArray("three\n");
        // The script's options and its arguments, as the script itself prints them.
        const QByteArray context = "trigger=command-line name=Context\ngreeting=hi " +
                                   home.path("").chopped(1).toUtf8() +
                                   "\npwd=" + home.path("work").toUtf8() + "\n";
        // home.path("") ends in a slash and HOME does not, hence the chopped(1) in the expected
        // text.
        QTest::newRow("context, no arguments")
            << QStringList{"run", "Context", "--wait"} << 0 << context;
        // Everything after the first -- belongs to the script: the second --wait reaches it as a
        // plain argument, "two words" stays one argument, and the empty one shows as "arg=".
        QTest::newRow("context with arguments")
            << QStringList{"run", "Context", "--wait", "--", "a", "two words", "--wait", ""} << 0
            << "arg=a\narg=two words\narg=--wait\narg=\n" + context;
    }
    void parametersReachTheScript_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("out");
        const QString token = "token=" + valuePath("token.txt");
        // A secret is never a positional argument: every user can read those.
        QTest::newRow("defaults, $1 first")
            << QStringList{"run", "Params", "--wait", "--param", "who=ann"}
            << QByteArray("count=2 first=ann fourth=\nwho=ann mode=dev\ntoken=0\n");
        // The value is cut at the first equals sign only, so who becomes "a b=c". The count is 4:
        // who, mode, x and y; the token is left out of it and reaches the script through its
        // variable.
        QTest::newRow("all given, then arguments")
            << QStringList{"run", "Params",  "--param=mode=prod", "--wait", "--param-file",
                           token, "--param", "who=a b=c",         "--",     "x",
                           "y"}
            << "count=4 first=a b=c fourth=y\nwho=a b=c mode=prod\ntoken=" +
                   QByteArray::number(secretValue.size()) + "\n";
        // Without argumentsFirst the three leading arguments stay, then come who and mode, then z:
        // 3 + 2 + 1 = 6, and $4 is the value of who.
        QTest::newRow("after the three by default")
            << QStringList{"run", "Params legacy", "--wait", "--param", "who=bob", "--", "z"}
            << QByteArray("count=6 first=/bin/sh fourth=bob\nwho=bob mode=dev\ntoken=0\n");
    }
    void parametersReachTheScript() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, out);
        const CommandResult result = tarnwick(arguments);
        // An empty standard error also proves that none of these ways of giving values causes a
        // warning.
        QVERIFY2(result.err.isEmpty(), result.err.constData());
        QCOMPARE(result.out, out);
        QCOMPARE(result.exitCode, 0);
    }

    void badParametersAreRefused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("required missing")
            << QStringList{"run", "Params"}
            << QByteArray("tarnwick: The parameter \xE2\x80\x9Cwho\xE2\x80\x9D needs a value.\n");
        // An empty value does not satisfy a required parameter; it is refused just like a missing
        // one.
        QTest::newRow("required empty")
            << QStringList{"run", "Params", "--param", "who="} << QByteArray("needs a value");
        QTest::newRow("unknown name")
            << QStringList{"run", "Params", "--param", "who=a", "--param", "nope=1"}
            << QByteArray("has no parameter \xE2\x80\x9Cnope\xE2\x80\x9D (its parameters: who, "
                          "mode, token)");
        QTest::newRow("not a choice")
            << QStringList{"run", "Params", "--param", "who=a", "--param", "mode=test"}
            << QByteArray("is not a value of the parameter");
        QTest::newRow("script without parameters")
            << QStringList{"run", "Succeed", "--param", "x=1"} << QByteArray("(it declares none)");
        // This row lacks the equals sign, the next one lacks the whole word; both must be told
        // apart from an empty value, which is written "who=".
        QTest::newRow("no value") << QStringList{"run", "Params", "--param", "who"}
                                  << QByteArray("--param needs NAME=VALUE, not who");
        QTest::newRow("nothing after --param")
            << QStringList{"run", "Params", "--param"} << QByteArray("--param needs NAME=VALUE");
        QTest::newRow("twice") << QStringList{"run",   "Params",  "--param",
                                              "who=a", "--param", "who=b"}
                               << QByteArray("--param who is given twice");
    }
    void badParametersAreRefused() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        // Never a form: an error naming it, with the command line's status.
        for (const bool wait : {false, true}) {
            // Position 2 is right after the script's name. At the end of the line --wait would
            // become the value of the bare --param in one of the rows, and that row would test
            // something else.
            QStringList command = arguments;
            if (wait) {
                command.insert(2, "--wait");
            }
            const CommandResult result = tarnwick(command);
            // The same status as for the mistakes in usage_data: a bad parameter counts as a wrong
            // command line, not as a failed run.
            QCOMPARE(result.exitCode, 64);
            QVERIFY2(result.err.contains(message), result.err.constData());
            QCOMPARE(result.out, QByteArray());
        }
    }

    void parameterFiles_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input"); // standard input
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("expected"); // in the output, or (64) in the message
        const QString file = "token=" + valuePath("token.txt");
        // The file holds one byte more than this, its newline, so the expected length shows that
        // the newline was dropped.
        const QByteArray length = QByteArray::number(secretValue.size());
        QTest::newRow("file, its last newline dropped")
            << QStringList{"--param-file", file} << QByteArray() << 0 << "token=" + length + "\n";
        QTest::newRow("attached to the option")
            << QStringList{"--param-file=" + file} << QByteArray() << 0 << "token=" + length + "\n";
        // "a\nb\n\n": one newline dropped, the others kept.
        QTest::newRow("newlines kept")
            << QStringList{"--param-file", "token=" + valuePath("lines.txt")} << QByteArray() << 0
            << QByteArray("token=4\n");
        QTest::newRow("standard input from a pipe")
            << QStringList{"--param-file", "token=-"} << secretValue + "\n"
            << 0 << "token=" + length + "\n";
        // An input that ends at once is a valid empty value, because token is not a required
        // parameter of "Params".
        QTest::newRow("empty standard input") << QStringList{"--param-file", "token=-"}
                                              << QByteArray() << 0 << QByteArray("token=0\n");
        QTest::newRow("not there")
            << QStringList{"--param-file", "token=" + valuePath("nothing-here")} << QByteArray()
            << 64
            << "The value of \xE2\x80\x9Ctoken\xE2\x80\x9D could not be read from \xE2\x80\x9C" +
                   valuePath("nothing-here").toUtf8() + "\xE2\x80\x9D: No such file or directory.";
        QTest::newRow("a folder") << QStringList{"--param-file", "token=" + home.path("work")}
                                  << QByteArray() << 64 << QByteArray("it is a folder");
        QTest::newRow("NUL") << QStringList{"--param-file", "token=" + valuePath("nul.txt")}
                             << QByteArray() << 64
                             << QByteArray("it holds a NUL byte, which no environment variable "
                                           "can carry");
        QTest::newRow("NUL on standard input")
            << QStringList{"--param-file", "token=-"} << QByteArray("a\0b", 3) << 64
            << QByteArray("NUL byte");
        // /dev/zero has no end, so the limit has to hold while reading; a look at the file's size
        // would not help.
        QTest::newRow("too large") << QStringList{"--param-file", "token=/dev/zero"} << QByteArray()
                                   << 64 << QByteArray("larger than 1 MiB");
        // Standard input can be read to its end only once, so a second value from it is refused
        // instead of coming out empty.
        QTest::newRow("twice standard input")
            << QStringList{"--param-file", "token=-", "--param-file", "mode=-"} << QByteArray()
            << 64 << QByteArray("can give only one value");
        QTest::newRow("no path") << QStringList{"--param-file", "token="} << QByteArray() << 64
                                 << QByteArray("--param-file needs NAME=PATH, not token=");
        // Both options fill the same set of names, so a name given by one cannot be given again by
        // the other.
        QTest::newRow("given both ways")
            << QStringList{"--param", "token=x", "--param-file", file} << QByteArray() << 64
            << QByteArray("--param-file token is given twice");
    }
    void parameterFiles() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, expected);
        // who is required, so each row needs it before its own arguments can matter. The timeout
        // is the usual one, written out only to reach `input`; an empty `input` still closes
        // standard input at once, so no row waits for typing.
        const CommandResult result =
            home.command(QStringList{"run", "Params", "--wait", "--param", "who=w"} + arguments,
                         commandEnvironment(), 20000, input);
        QCOMPARE(result.exitCode, exitCode);
        if (exitCode == 0) {
            QVERIFY2(result.err.isEmpty(), result.err.constData());
            // The token line is the last one the script prints, so checking the end of the output
            // is enough.
            QVERIFY2(result.out.endsWith(expected), result.out.constData());
        } else {
            QVERIFY2(result.err.contains(expected), result.err.constData());
            // No output shows that the script did not start before the value was refused.
            QCOMPARE(result.out, QByteArray());
        }
        // Holds for each row, the refused ones included: a message may name the parameter or the
        // path, but not the value.
        QVERIFY(!result.err.contains(secretValue));
    }

    void aFifoNobodyWritesIsGivenUpOn() {
        const QString fifo = valuePath("nobody-writes");
        // Opening a FIFO for reading normally blocks until someone opens it for writing, and
        // nobody does here. The command has to notice that by itself.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QElapsedTimer timer;
        timer.start();
        const CommandResult result = tarnwick(
            {"run", "Params", "--wait", "--param", "who=w", "--param-file", "token=" + fifo});
        const qint64 took = timer.elapsed();
        // Removed ahead of the checks, because a failing check leaves the function at once.
        QFile::remove(fifo);
        QCOMPARE(result.exitCode, 64);
        QVERIFY2(result.err.contains("nothing came in 10 s."), result.err.constData());
        QCOMPARE(result.out, QByteArray());
        // The half second below 10 s allows for differences between the two clocks. The upper
        // bound is the 20 s timeout of the command, after which the status would be -1 instead of
        // 64.
        QVERIFY2(took >= 9500, qPrintable(QString::number(took)));
    }

    // As `read -s`: a prompt on standard error, the typed value not echoed.
    void aTerminalDoesNotEchoTheValue() {
        // All strings and pointer arrays are built before the fork, so that the child has nothing
        // left to do but execve.
        std::vector<QByteArray> strings{TARNWICK_EXECUTABLE, "run",   "Params",       "--wait",
                                        "--param",           "who=w", "--param-file", "token=-"};
        std::vector<char*> argv;
        argv.reserve(strings.size() + 1);
        // The pointers lead into the byte arrays, so `strings` must not change or go away before
        // execve. The null pointer added after the loop marks the end of the list, and the
        // environment is built the same way.
        for (QByteArray& text : strings) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        const QStringList entries = commandEnvironment().toStringList();
        std::vector<QByteArray> environment;
        environment.reserve(size_t(entries.size()));
        for (const QString& entry : entries) {
            environment.push_back(entry.toLocal8Bit());
        }
        std::vector<char*> envp;
        for (QByteArray& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        int terminal = -1;
        // The child gets the new terminal as its standard input, output and error, and this
        // process holds the other end. Both streams therefore arrive mixed in `seen`, together
        // with anything the terminal echoes.
        const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        QVERIFY(pid >= 0);
        // If execve fails, the child must leave with _exit; by returning it would go on running
        // the tests as a second copy of this program.
        if (pid == 0) {
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        QByteArray seen;
        const auto readUntil = [&](const QByteArray& text) {
            QElapsedTimer timer;
            timer.start();
            // poll waits 200 ms at most, so the 15 s limit is checked even when nothing arrives.
            // Text is added to `seen` across calls, which keeps everything the terminal ever
            // showed for the last check.
            while (!seen.contains(text) && timer.elapsed() < 15000) {
                pollfd waiting{terminal, POLLIN, 0};
                if (::poll(&waiting, 1, 200) <= 0) {
                    continue;
                }
                char buffer[4096];
                const ssize_t n = ::read(terminal, buffer, sizeof buffer);
                // On Linux, reading this end fails with an error, not with an end of file, once
                // the other side is closed; both cases end the loop.
                if (n <= 0) {
                    break; // the other side closed
                }
                seen.append(buffer, n);
            }
            return seen.contains(text);
        };
        // Typing has to wait for the prompt: until the command has turned the echo off, the
        // terminal itself would show the value.
        QVERIFY2(readUntil("token (not shown): "), seen.constData());
        const QByteArray typed = secretValue + "\n";
        // The newline completes the line for the terminal, as the Enter key does, and is not part
        // of the value: the length expected below is that of the secret alone.
        QCOMPARE(::write(terminal, typed.constData(), size_t(typed.size())), typed.size());
        const QByteArray expected = "token=" + QByteArray::number(secretValue.size());
        QVERIFY2(readUntil(expected), seen.constData());
        int status = 0;
        // The terminal is closed only after the child has ended, since closing it earlier would
        // send the child a hangup.
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        ::close(terminal);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY2(!seen.contains(secretValue), seen.constData());
    }

#ifdef TARNWICK_HEADLESS
    // As from cron: no session bus, so no keyring; the sentence says where a value can come from.
    void aKeyringSecretWithoutABus() {
        // "Keyed" requires its token and keeps it in the keyring. The command must refuse at once
        // rather than ask or wait, as nobody may be there to answer.
        const CommandResult result = tarnwick({"run", "Keyed", "--wait"});
        QCOMPARE(result.exitCode, 64);
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(result.err,
                 QByteArray("tarnwick: The secret \xE2\x80\x9Ctoken\xE2\x80\x9D is kept "
                            "in the keyring, and without a session bus there is no "
                            "keyring to ask: give it with --param-file token=PATH (or "
                            "token=- for standard input), or start the script from "
                            "the desktop, where the keyring can be unlocked.\n"));
        // Given, it runs.
        const CommandResult given =
            home.command({"run", "Keyed", "--wait", "--param-file", "token=-"},
                         commandEnvironment(), 20000, secretValue);
        // The value comes without a final newline this time and must keep its full length.
        QCOMPARE(given.exitCode, 0);
        QVERIFY2(given.out.endsWith("token=" + QByteArray::number(secretValue.size()) + "\n"),
                 given.out.constData());
    }
#endif

    void aSecretOnTheCommandLineIsWarnedAbout() {
        const CommandResult result =
            tarnwick({"run", "Params", "--wait", "--param", "who=w", "--param",
                      "token=" + QString::fromLatin1(secretValue)});
        // The warning does not stop the run: the script still gets the value and its status is
        // passed on.
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.err.startsWith("tarnwick: warning: the secret token was given with "
                                       "--param, so other users of this computer can read it "
                                       "in the process list"),
                 result.err.constData());
        QVERIFY(!result.err.contains(secretValue));
        // Only a declared secret.
        const CommandResult plain = tarnwick({"run", "Params", "--wait", "--param", "who=w"});
        QCOMPARE(plain.exitCode, 0);
        QCOMPARE(plain.err, QByteArray());
    }

    void aSecretIsNeverStoredOrLogged() {
        // The value "s" for who marks this run, so that its record can be recognised in the
        // history below.
        const CommandResult result =
            tarnwick({"run", "Params", "--wait", "--param", "who=s", "--param",
                      "token=" + QString::fromLatin1(secretValue)});
        QCOMPARE(result.exitCode, 0);
        QVERIFY(!result.out.contains(secretValue));
        QVERIFY(!result.err.contains(secretValue));
        // The history's records and index, the options, the instance's log: nowhere.
        QVERIFY(waitUntil([&] {
            return QFileInfo::exists(home.path("state/io.tarnwick.Tarnwick/runs/index.jsonl"));
        }));
        // TMPDIR and the XDG folders all lie in this home, so the walk also covers temporary
        // files, the state folder and, with an instance, its log. The files for --param-file are
        // kept elsewhere because one of them holds the secret itself.
        QDirIterator files(home.path(""), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // Counts the files that were really read, so that the test cannot pass by looking at
        // nothing.
        int looked = 0;
        bool historyHasOthers = false;
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QByteArray text = file.readAll();
            ++looked;
            QVERIFY2(!text.contains(secretValue), qPrintable(path));
            historyHasOthers = historyHasOthers ||
                               (path.endsWith("index.jsonl") && text.contains("\"value\":\"s\""));
        }
        QVERIFY(looked > 3);
        QVERIFY(historyHasOthers); // the values that are not secret are recorded
        // As "Run again" would read them: the values given, the secret left out.
        const CommandResult recorded = tarnwick({"history", "Params", "--json", "--limit", "1"});
        QCOMPARE(recorded.exitCode, 0);
        const QJsonArray runs = QJsonDocument::fromJson(recorded.out).array();
        QCOMPARE(runs.size(), 1);
        // mode was not given, yet its default is recorded with the values. The token is missing
        // altogether, without even an empty entry.
        QCOMPARE(runs.first()["parameters"].toObject(),
                 (QJsonObject{{"who", "s"}, {"mode", "dev"}}));
        QCOMPARE(runs.first()["arguments"].toArray(), QJsonArray());
#ifndef TARNWICK_HEADLESS
        // The instance's log was there to be looked at above (after start-up it logs errors
        // only, so this run added nothing to it).
        QFile log(home.path("instance.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(!log.readAll().isEmpty());
#endif
    }

    void runWaitPassesTheExitStatusAndOutput() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        const CommandResult result = tarnwick(arguments);
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(result.out, out);
    }

    // The script writes one word to each stream, so a merged or swapped stream shows at once.
    void eachStreamReachesItsOwn() {
        const CommandResult result = tarnwick({"run", "Succeed", "--wait"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, QByteArray("out\n"));
        QCOMPARE(result.err, QByteArray("err\n"));
    }

    void outputIsPassedByteForByte() {
        // NUL bytes and bytes that are not UTF-8, on both streams, exactly as written.
        const CommandResult result = tarnwick({"run", "Exact bytes", "--wait"});
        QCOMPARE(result.exitCode, 7);
        // The literal is split after \xFF because a hex escape takes every hex digit that follows,
        // and c is one. The length is given because of the NUL: a, NUL, b, 0xFF, c, newline, z,
        // newline make 8 bytes.
        QCOMPARE(result.out, QByteArray("a\0b\xFF"
                                        "c\nz\n",
                                        8));
        QCOMPARE(result.err, QByteArray("e\0\xFE\n", 4));
    }

    void terminationEndsTheWaitAtOnce_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void terminationEndsTheWaitAtOnce() {
        // As a shell's child: `timeout 60 tarnwick run ...` ends with 124, and the run is
        // stopped rather than left behind (SIGINT to its group ends the sleep).
        QFETCH(int, signalNumber);
        // The file from the previous row would otherwise give the id of a process that is long
        // gone, and the last check would pass for nothing.
        QFile::remove(home.path("waits.pid"));
        QProcess command;
        command.setProcessEnvironment(commandEnvironment());
        command.start(TARNWICK_EXECUTABLE, {"run", "Waits", "--wait"});
        QVERIFY(command.waitForStarted());
        QByteArray out;
        // The script writes its id before it prints "ready", so the file is complete once the word
        // has arrived.
        QVERIFY(waitForOutput(command, out, "ready\n"));
        QFile pidFile(home.path("waits.pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t script = pidFile.readAll().trimmed().toInt();
        // Text that is no number gives 0, which kill takes to mean the caller's own process group.
        QVERIFY(script > 0);
        ::kill(static_cast<pid_t>(command.processId()), signalNumber);
        QVERIFY(command.waitForFinished(15000));
        // The command has to catch the signal and exit by itself with 143 for SIGTERM or 129 for
        // SIGHUP; dying of the signal would be a CrashExit here.
        QCOMPARE(command.exitStatus(), QProcess::NormalExit);
        QCOMPARE(command.exitCode(), 128 + signalNumber);
        // The script may end slightly later than the command that stopped it, so this is polled.
        QTRY_VERIFY_WITH_TIMEOUT(processGone(script), 15000);
    }

    void refusedRuns_data() {
        QTest::addColumn<QString>("idOrName");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        // Three statuses tell the reasons apart: 127 when no script matches, 126 when the script
        // was found but cannot be run, 125 when the name fits more than one.
        QTest::newRow("missing") << "Nope" << 127 << QByteArray("No script has the id or name");
        // Names are compared with their case, so "exit three" does not find "Exit three". The
        // literal is split because the e after \x9C would be read as part of the escape.
        QTest::newRow("other case") << "exit three" << 127
                                    << QByteArray("\xE2\x80\x9C"
                                                  "exit three");
        QTest::newRow("shared name") << "Twice" << 125 << QByteArray("2 scripts are named");
        QTest::newRow("empty") << "Empty" << 126 << QByteArray("is empty");
        QTest::newRow("no interpreter")
            << "No interpreter" << 126 << QByteArray("could not be started");
    }
    void refusedRuns() {
        QFETCH(QString, idOrName);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        // Whether or not the command would wait, a refusal must give the same status and message
        // and leave standard output empty for callers that read it.
        for (const QStringList& arguments :
             {QStringList{"run", idOrName, "--wait"}, QStringList{"run", idOrName}}) {
            const CommandResult result = tarnwick(arguments);
            QCOMPARE(result.exitCode, exitCode);
            QVERIFY2(result.err.startsWith("tarnwick: "), result.err.constData());
            QVERIFY2(result.err.contains(message), result.err.constData());
            QCOMPARE(result.out, QByteArray());
        }
    }

    void listShowsEveryScript() {
        const CommandResult result = tarnwick({"list"});
        QCOMPARE(result.exitCode, 0);
        const QList<QByteArray> lines = result.out.split('\n');
        // Splitting after the last newline gives one more, empty, piece: 18 + 1 = 19.
        QCOMPARE(lines.size(), 19); // eighteen records and the end of the last line
        QCOMPARE(lines.at(0),
                 QByteArray("A0000000-0000-4000-8000-000000000001\tSucceed\tNet\tuser"));
        // The columns are id, name, category and origin, parted by tabs. An empty category keeps
        // its place, hence the two tabs in a row.
        QCOMPARE(lines.at(4), QByteArray("A0000000-0000-4000-8000-000000000005\tTwice\t\tuser"));
        QCOMPARE(lines.at(12), QByteArray("C0000000-0000-4000-8000-000000000002\tWaits\t\tuser"));
        QCOMPARE(lines.at(17), QByteArray("C0000000-0000-4000-8000-000000000007\tKeyed\t\tuser"));
        QCOMPARE(lines.at(18), QByteArray());
    }

    void interruptStopsTheRun() {
        // Ctrl-C stops the run as the stop button does (SIGINT to its process group) and the
        // command ends with the run's status.
        QProcess command;
        command.setProcessEnvironment(commandEnvironment());
        command.start(TARNWICK_EXECUTABLE, {"run", "Sleep", "--wait"});
        QVERIFY(command.waitForStarted());
        QByteArray out;
        // Waiting for the script's own output makes sure that the signal meets a running script
        // and not a command that is still starting.
        QVERIFY(waitForOutput(command, out, "sleeping\n"));
        ::kill(static_cast<pid_t>(command.processId()), SIGINT);
        QVERIFY(command.waitForFinished(15000));
        QCOMPARE(command.exitStatus(), QProcess::NormalExit);
        QCOMPARE(command.exitCode(), 128 + 2);
        // waitForOutput reads standard output only, so the whole of standard error is still here
        // to be read.
        QVERIFY(command.readAllStandardError().contains("stopping the run (Ctrl-C again"));
    }

    void aSecondInterruptForcesTheStop() {
        // The script ignores SIGINT: the first Ctrl-C asks, the second forces (SIGTERM).
        QProcess command;
        command.setProcessEnvironment(commandEnvironment());
        command.start(TARNWICK_EXECUTABLE, {"run", "Ignores interrupts", "--wait"});
        QVERIFY(command.waitForStarted());
        QByteArray out;
        QVERIFY(waitForOutput(command, out, "ready\n"));
        QByteArray err;
        ::kill(static_cast<pid_t>(command.processId()), SIGINT);
        QElapsedTimer timer;
        timer.start();
        // The second signal is sent only after the first one was answered. Two equal signals that
        // are pending together are delivered as one, and the command would then see a single
        // Ctrl-C.
        while (!err.contains("stopping the run") && timer.elapsed() < 15000) {
            command.waitForReadyRead(100);
            err += command.readAllStandardError();
        }
        QVERIFY2(err.contains("stopping the run"), err.constData());
        ::kill(static_cast<pid_t>(command.processId()), SIGINT);
        QVERIFY(command.waitForFinished(15000));
        QCOMPARE(command.exitStatus(), QProcess::NormalExit);
        // 128 + 15 = 143: the script ignored SIGINT, so it was SIGTERM that ended it.
        QCOMPARE(command.exitCode(), 128 + SIGTERM);
        // Added to what the loop above has already taken, so that the message is found whichever
        // read it came with.
        err += command.readAllStandardError();
        QVERIFY2(err.contains("forcing the run to stop"), err.constData());
    }

#ifndef TARNWICK_HEADLESS
    void runWithoutWaitAnswersTheRunId() {
        const CommandResult result = tarnwick({"run", "Succeed"});
        QCOMPARE(result.exitCode, 0);
        // The whole output must be the id and its line end, because callers such as stopARunById
        // pass it on as it is.
        QVERIFY2(QRegularExpression(QString::fromLatin1(uuidLine))
                     .match(QString::fromUtf8(result.out))
                     .hasMatch(),
                 result.out.constData());
    }

    void stopARunById() {
        // The command returns while the script still sleeps, which leaves a run that can be
        // stopped by its id.
        const CommandResult started = tarnwick({"run", "Sleep"});
        QCOMPARE(started.exitCode, 0);
        const QString runId = QString::fromUtf8(started.out).trimmed();
        const CommandResult stopped = tarnwick({"stop", runId});
        QCOMPARE(stopped.exitCode, 0);
        QCOMPARE(stopped.err, QByteArray());
        QTest::qWait(100);
        // Stopping is not repeatable: a known run that is over gets an error of its own, different
        // from that of an id nobody has seen, though both give 125.
        const CommandResult again = tarnwick({"stop", runId});
        QCOMPARE(again.exitCode, 125);
        QVERIFY(again.err.contains("has already ended or been stopped"));
        const CommandResult unknown = tarnwick({"stop", "F0000000-0000-4000-8000-000000000000"});
        QCOMPARE(unknown.exitCode, 125);
        QVERIFY(unknown.err.contains("No run has the id"));
    }
#else
    void runWithoutWaitStillWaitsWithoutAnInstance() {
        // With no instance to hand the run to, the command runs the script itself and stays until
        // its end, so it passes on the script's status even without --wait.
        const CommandResult result = tarnwick({"run", "Exit three"});
        QCOMPARE(result.exitCode, 3);
        QCOMPARE(result.out, QByteArray("three\n"));
    }

    // Standard output is a pipe that nobody reads for a while: the script is held back on its
    // own full pipe, as in a terminal, while this process's memory stays bounded; once read,
    // every byte arrives.
    void slowReaderHoldsTheScriptBack() {
        const QString counter = home.path("floods.count");
        // A count from an earlier run would look like a script that has already stopped.
        QFile::remove(counter);
        int fds[2];
        // O_CLOEXEC keeps both original ends out of the child; the copy made by dup2 does not
        // carry the flag and becomes its standard output. This process closes its own writing end
        // after the spawn, since otherwise the read loop below would wait for an end of file that
        // cannot come.
        QVERIFY(::pipe2(fds, O_CLOEXEC) == 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        QByteArray program = TARNWICK_EXECUTABLE;
        QByteArray run = "run";
        QByteArray name = "Floods";
        QByteArray wait = "--wait";
        char* argv[] = {program.data(), run.data(), name.data(), wait.data(), nullptr};
        std::vector<QByteArray> entries;
        for (const QString& entry : commandEnvironment().toStringList()) {
            entries.push_back(entry.toLocal8Bit());
        }
        std::vector<char*> envp;
        for (QByteArray& entry : entries) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        pid_t pid = -1;
        // posix_spawn returns its error instead of setting errno, so the result is kept and
        // checked after the cleanup.
        const int spawned =
            ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        QCOMPARE(spawned, 0);
        // The script rewrites the file for each count, so a read may find it empty for a moment.
        // That gives 0, as a missing file does.
        const auto count = [&] {
            QFile file(counter);
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
        };
        // Until the script stops getting further.
        int last = -1;
        QVERIFY(waitUntil(
            [&] {
                const int now = count();
                // The script counts as held back when two readings in a row are equal; 0 is left
                // out because it may mean that nothing was written yet.
                const bool still = now > 0 && now == last;
                last = now;
                return still;
            },
            30000, 1000));
        // Proves that it does not go on (a wait for something that must not happen).
        QThread::msleep(1000);
        QCOMPARE(count(), last);
        // Of 200 MiB the script may have got rid of fewer than 20: what the pipes hold plus what
        // the command keeps in memory.
        QVERIFY2(last < 20, qPrintable(QString::number(last)));
        // AddressSanitizer keeps freed memory aside (its quarantine, 256 MiB by default), so
        // resident size tells nothing of the bound there; the release suite checks it.
#if defined(__SANITIZE_ADDRESS__)
        constexpr bool checksMemory = false;
#else
        constexpr bool checksMemory = true;
#endif
        const long resident = statusKiB(pid, "VmRSS:");
        QVERIFY(resident > 0);
        if (checksMemory) {
            // The file gives kB, so 64 * 1024 is 64 MiB, well below the 200 MiB that unlimited
            // buffering would reach.
            QVERIFY2(resident < 64 * 1024, qPrintable(QString::number(resident)));
        }

        // Read now: everything arrives, and the memory never grew past the bound.
        std::vector<char> buffer(1 << 20);
        qint64 total = 0;
        qint64 zeros = 0;
        long peak = 0;
        // Ends at the end of file, which comes when the last holder of the writing end is gone; a
        // read interrupted by a signal is simply repeated.
        for (;;) {
            const ssize_t n = ::read(fds[0], buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            zeros += std::count(buffer.data(), buffer.data() + n, '\0');
            total += n;
            // VmHWM is the highest resident size so far, so a short peak between two reads is seen
            // too. The maximum is kept because a process that has just ended gives -1.
            peak = std::max(peak, statusKiB(pid, "VmHWM:"));
        }
        ::close(fds[0]);
        int status = -1;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(total, qint64(200) << 20);
        // The script writes nothing but NUL bytes, so any other byte would have been added on the
        // way.
        QCOMPARE(zeros, total);
        QCOMPARE(count(), 200);
        if (checksMemory) {
            QVERIFY2(peak < 64 * 1024, qPrintable(QString::number(peak)));
        }
    }

    void stopNeedsAnInstance() {
        const CommandResult result = tarnwick({"stop", "F0000000-0000-4000-8000-000000000000"});
        QCOMPARE(result.exitCode, 125);
        QVERIFY(result.err.contains("Tarnwick is not running"));
    }

    void builtInScriptsWhenIncluded() {
        const CommandResult result = tarnwick({"-IncludeBuiltInScripts", "true", "list"});
        QCOMPARE(result.exitCode, 0);
        // The option stands before the command. Without it `list` shows the eighteen user records
        // alone; with it the four built-in ones come first.
        QCOMPARE(result.out.count("\tbuilt-in\n"), 4);
        QCOMPARE(result.out.count("\tuser\n"), 18);
        QVERIFY(result.out.indexOf("\tbuilt-in\n") < result.out.indexOf("\tuser\n"));
    }

    void unreadableLibrary() {
        // A home of its own, because the shared library has to stay as it was written until
        // cleanupTestCase compares it.
        TarnwickHome other;
        other.writeLibrary("[{\"id\": \"x\"}]");
        QProcessEnvironment env = other.environment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + other.path("no-bus"));
        for (const QStringList& arguments : {QStringList{"list"}, QStringList{"run", "x"}}) {
            const CommandResult result = other.command(arguments, env);
            QCOMPARE(result.exitCode, 125);
            QVERIFY2(result.err.contains("cannot be read"), result.err.constData());
        }
        // The file must come through both refusals unchanged, so that its owner can still repair
        // it.
        QCOMPARE(other.library(), QByteArray("[{\"id\": \"x\"}]"));
    }

    // The command line's own commands only read: a library that other users can change is
    // refused with the reason and left where it is, for the program to set aside and tell.
    void unsafeLibraryIsLeftForTheProgram() {
        TarnwickHome other;
        const QByteArray library = "[{\"id\":\"A0000000-0000-4000-8000-000000000001\","
                                   "\"name\":\"Mine\",\"content\":\"\",\"keepLog\":false,"
                                   "\"language\":\"bash\",\"category\":\"\"}]";
        other.writeLibrary(library);
        // The mode is changed after writing and gives read and write access to users outside the
        // owner and the group. The content itself is valid, so the mode alone is the reason for
        // the refusal.
        QVERIFY(QFile::setPermissions(other.libraryFile(), QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ReadOther |
                                                               QFile::WriteOther));
        QProcessEnvironment env = other.environment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + other.path("no-bus"));
        for (const QStringList& arguments :
             {QStringList{"list"}, QStringList{"list", "--json"}, QStringList{"run", "Mine"}}) {
            const CommandResult result = other.command(arguments, env);
            QCOMPARE(result.exitCode, 125);
            QVERIFY2(result.err.contains("cannot be read") &&
                         result.err.contains("it is left in place, for Tarnwick to set aside"),
                     result.err.constData());
        }
        QCOMPARE(other.library(), library);
        // The pattern would also catch a copy put aside under a longer name, which these commands
        // must not make.
        QCOMPARE(QDir(other.dataDirectory()).entryList({"Tarnwick.json*"}, QDir::Files),
                 QStringList{"Tarnwick.json"});
    }

    void noLibraryYet() {
        TarnwickHome other;
        QProcessEnvironment env = other.environment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + other.path("no-bus"));
        const CommandResult list = other.command({"list"}, env);
        // A missing library is an empty one and no error: listing succeeds with no lines, and
        // running any name ends with 127, as for an unknown script.
        QCOMPARE(list.exitCode, 0);
        QCOMPARE(list.out, QByteArray());
        QCOMPARE(list.err, QByteArray());
        QCOMPARE(other.command({"run", "Anything"}, env).exitCode, 127);
        // Commands that only read must not create the file either.
        QVERIFY(!QFile::exists(other.libraryFile()));
    }
#endif

    void usage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("Usage:") << QByteArray();
        QTest::newRow("run --help")
            << QStringList{"run", "--help"} << 0 << QByteArray("Exit status:") << QByteArray();
        QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("tarnwick 0.1.0\n")
                                 << QByteArray();
        QTest::newRow("unknown command")
            << QStringList{"frob"} << 64 << QByteArray() << QByteArray("unknown command frob");
        QTest::newRow("run without name") << QStringList{"run", "--wait"} << 64 << QByteArray()
                                          << QByteArray("run needs the name or id");
        QTest::newRow("unknown option") << QStringList{"run", "-x", "Succeed"} << 64 << QByteArray()
                                        << QByteArray("unknown option -x");
        QTest::newRow("two names") << QStringList{"run", "a", "b"} << 64 << QByteArray()
                                   << QByteArray("too many arguments");
    }
    void usage() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        const CommandResult result = tarnwick(arguments);
        QCOMPARE(result.exitCode, exitCode);
        // An empty expectation is strict: that stream must then be empty. Otherwise a part of the
        // text is enough, so the help may grow without changing the row.
        QVERIFY2(out.isEmpty() ? result.out.isEmpty() : result.out.contains(out),
                 result.out.constData());
        QVERIFY2(err.isEmpty() ? result.err.isEmpty() : result.err.contains(err),
                 result.err.constData());
    }
};

// The guiless main creates a QCoreApplication, so the test itself needs no display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_cli.moc"
