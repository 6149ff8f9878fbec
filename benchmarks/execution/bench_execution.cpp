// Figures of the executor against bare system calls:
//  1. start latency: startExecution() to the first output byte in the log, against posix_spawn
//     of the same kind of file and a blocking read of its pipe;
//  2. output throughput and peak memory: 200 MB of text lines through the executor into a log
//     with one subscriber, against the same command piped into `cat > /dev/null` in a shell;
//  3. both through the shipped command line, `tarnwick run NAME --wait`, headless (no session
//     bus: the command runs the script itself) and through a running instance, beside the
//     in-process executor.
// Usage: bench_execution [latency-rounds] [throughput-rounds] [megabytes]
// Without a session bus it runs itself under dbus-run-session, for the instance.

#include "../ProcessMemory.h"
#include "AppLogger.h"
#include "ChildProcess.h"
#include "RunningScript.h"
#include "ScriptExecutorManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Takes its figures in sequence and prints each group as soon as it is complete: start latency
// in-process, then through the command line, then throughput with memory, then throughput through
// the command line. One ScriptExecutorManager serves the in-process rounds and one CommandLine the
// rest, its instance staying up until main returns. The helpers that start a process answer -1 on
// failure. In-process runs are followed by turning the Qt event loop until a condition holds,
// while command-line runs block on pipes and waitpid. Medians of earlier groups are the divisors
// of later ratios, so the groups cannot simply be reordered.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock is not moved by changes to the system time, and the double-based duration keeps
// fractions of a millisecond.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its argument by value, so sorting leaves the caller's order alone. {3, 1, 2} gives 2, {4,
// 1, 2, 3} gives (2 + 3) / 2 = 2.5, and an empty list gives 0. A -1 from a failed run counts as an
// ordinary value and sorts to the front.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The key must include its colon, because the number is read from directly behind it:
// "AnonHugePages:   204800 kB" leaves "204800 kB" after trimming, then 204800, and 200 after the
// division. Answers -1 when the file cannot be opened or has no such key.
double smapsMegabytes(const char* key) {
    QFile smaps(QStringLiteral("/proc/self/smaps_rollup"));
    if (!smaps.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return -1;
}

void resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        // Writing 5 sets the kernel's peak resident size (VmHWM) back to the current resident
        // size. Without it a round would report the highest peak of the rounds before it.
        clear.write("5");
    }
}

// Tests the condition before handling events, so one that already holds returns at once. There is
// no time limit: done() has to become true through something the event loop delivers or through
// outside progress it can observe.
void waitUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

// The bare spawn: the same argument list, standard output into a pipe, the first byte read.
double bareSpawnLatency(const QByteArray& file) {
    // The clock starts before the pipe is made, so setting up the pipe and the file actions is
    // part of the bare figure.
    const auto start = Clock::now();
    int fds[2];
    // With O_CLOEXEC neither original descriptor survives into the script; only the duplicate on
    // standard output does, since dup2 clears the flag on its copy.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    char sh[] = "/bin/sh", c[] = "-c";
    char* argv[] = {const_cast<char*>(file.constData()), sh, c, const_cast<char*>(file.constData()),
                    nullptr};
    pid_t pid = -1;
    const int err = ::posix_spawn(&pid, file.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (err != 0) {
        ::close(fds[0]);
        return -1;
    }
    char byte = 0;
    // Blocks until the script writes. An end of file without output gives 0 here, which becomes -1
    // at the return.
    const ssize_t n = ::read(fds[0], &byte, 1);
    const double elapsed = millisecondsSince(start);
    char rest[256];
    // The elapsed time is already taken, so draining costs the figure nothing. The loop can end
    // only because the parent has closed its own write end; otherwise end of file would never
    // arrive.
    while (::read(fds[0], rest, sizeof rest) > 0) {
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return n == 1 ? elapsed : -1;
}

// Times one run from the call to the first non-empty log text, and separately appends the duration
// of the startExecution() call to callTimes, even when the start failed.
double executorLatency(ScriptExecutorManager& executor, const ScriptPtr& script,
                       std::vector<double>& callTimes) {
    bool gotOutput = false;
    Clock::time_point firstByte;
    // Declared after gotOutput and firstByte, which the callback captures by reference, so this
    // object is destroyed before they are.
    Subscription subscription;
    const auto start = Clock::now();
    auto running = executor.startExecution(script).runningScript();
    callTimes.push_back(millisecondsSince(start));
    if (!running) {
        return -1;
    }
    subscription = running->logs.subscribe([&](const QString& text) {
        // A call with empty text does not stop the clock, and gotOutput keeps later texts from
        // overwriting the first time.
        if (!gotOutput && !text.isEmpty()) {
            gotOutput = true;
            firstByte = Clock::now();
        }
    });
    waitUntil([&] { return gotOutput; });
    const double elapsed = std::chrono::duration<double, std::milli>(firstByte - start).count();
    // Lets this run leave the executor's list before the next round begins, so that its winding
    // down does not fall into another measurement. The result was computed before this wait.
    waitUntil([&] { return !executor.runningScripts.value().contains(running); });
    return elapsed;
}

// Runs a shell command line to its end; answers the seconds it took.
double shellPipeline(const QByteArray& command) {
    // Covers the shell's own start as well as the pipeline. The -1 below stands for a shell that
    // could not be started; the command's exit status is not examined.
    const auto start = Clock::now();
    char sh[] = "/bin/sh", c[] = "-c";
    char* argv[] = {sh, c, const_cast<char*>(command.constData()), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) {
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return millisecondsSince(start) / 1000.0;
}

// The shipped command line, in a home of its own whose library has the benchmark's scripts.
class CommandLine {
public:
    CommandLine(const QByteArray& latencyScript, const QByteArray& throughputScript) {
        QDir().mkpath(home.path() + "/data/io.tarnwick.Tarnwick");
        QDir().mkpath(home.path() + "/config");
        QDir().mkpath(home.path() + "/run");
        // The runtime folder must be accessible to its owner alone, as the XDG base directory
        // rules demand.
        QFile::setPermissions(home.path() + "/run",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile library(home.path() + "/data/io.tarnwick.Tarnwick/Tarnwick.json");
        library.open(QIODevice::WriteOnly);
        // The names written here are the ones run() has to be given: "Latency" and "Throughput".
        library.write(
            "[" + record("E0000000-0000-4000-8000-000000000001", "Latency", latencyScript) + ",\n" +
            record("E0000000-0000-4000-8000-000000000002", "Throughput", throughputScript) + "]\n");
        library.close();
        for (const QString& entry : QProcess::systemEnvironment()) {
            // Drops the variables that are set anew below, so that none appears twice, and every
            // other XDG_ variable, so that the user's own folders do not reach the benchmark's
            // processes.
            if (!entry.startsWith("HOME=") && !entry.startsWith("XDG_") &&
                !entry.startsWith("TMPDIR=") && !entry.startsWith("DBUS_SESSION_BUS_ADDRESS=")) {
                withBus.append(entry.toLocal8Bit());
            }
        }
        withBus << "HOME=" + QFile::encodeName(home.path())
                << "XDG_DATA_HOME=" + QFile::encodeName(home.path() + "/data")
                << "XDG_CONFIG_HOME=" + QFile::encodeName(home.path() + "/config")
                << "XDG_RUNTIME_DIR=" + QFile::encodeName(home.path() + "/run")
                << "TMPDIR=" + QFile::encodeName(home.path()) << "QT_QPA_PLATFORM=offscreen";
        // Copied while the list has no bus address yet. Each list then gets its own, so neither
        // holds two.
        headless = withBus;
        // No bus to find: the command runs the script itself.
        headless << "DBUS_SESSION_BUS_ADDRESS=unix:path=" + QFile::encodeName(home.path()) +
                        "/no-bus";
        withBus << "DBUS_SESSION_BUS_ADDRESS=" + qgetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // `tarnwick run NAME --wait` from its start to the first byte of its output (with
    // `toEnd`: to its end, its output going to /dev/null); -1 when it failed.
    double run(const QByteArray& name, bool throughInstance, bool toEnd) const {
        // posix_spawn wants an array of plain pointers ended by a null one. The pointers borrow
        // the bytes held by the member lists, which therefore must stay unchanged until the spawn
        // has returned.
        std::vector<char*> envp;
        for (const QByteArray& entry : throughInstance ? withBus : headless) {
            envp.push_back(const_cast<char*>(entry.constData()));
        }
        envp.push_back(nullptr);
        QByteArray program = TARNWICK_EXECUTABLE;
        QByteArray command = "run";
        QByteArray scriptName = name;
        QByteArray wait = "--wait";
        char* argv[] = {program.data(), command.data(), scriptName.data(), wait.data(), nullptr};
        int fds[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (toEnd) {
            // The child opens /dev/null itself, so this process does not have to read the output
            // and cannot slow the command down. No pipe is made in this case and fds stays at -1.
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        } else {
            if (::pipe2(fds, O_CLOEXEC) != 0) {
                return -1;
            }
            posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        }
        // Starts after the environment, arguments and pipe are ready, so only the spawn and what
        // follows are counted.
        const auto start = Clock::now();
        pid_t pid = -1;
        const int err =
            ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        double elapsed = -1;
        if (!toEnd) {
            ::close(fds[1]);
            char byte = 0;
            if (err == 0 && ::read(fds[0], &byte, 1) == 1) {
                elapsed = millisecondsSince(start);
            }
            char rest[256];
            // Reads on to the end of the output so that the command can finish normally and exit
            // with 0; closing the pipe early could end it with SIGPIPE.
            while (err == 0 && ::read(fds[0], rest, sizeof rest) > 0) {
            }
            ::close(fds[0]);
        }
        if (err != 0) {
            return -1;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // To the end means until the process has been reaped, so its shutdown is included.
        if (toEnd) {
            elapsed = millisecondsSince(start);
        }
        // A non-zero exit or death by a signal discards the time, even if a first byte had
        // arrived.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
    }

    // Starts the instance and waits until it is on the bus.
    bool startInstance() {
        QProcessEnvironment environment;
        for (const QByteArray& entry : withBus) {
            // Splits at the first equals sign only, since values may contain more:
            // "DBUS_SESSION_BUS_ADDRESS=unix:path=/x" gives the value "unix:path=/x".
            const qsizetype equals = entry.indexOf('=');
            environment.insert(QString::fromLocal8Bit(entry.left(equals)),
                               QString::fromLocal8Bit(entry.mid(equals + 1)));
        }
        instance.setProcessEnvironment(environment);
        instance.setStandardOutputFile(QProcess::nullDevice());
        instance.setStandardErrorFile(QProcess::nullDevice());
        instance.start(QStringLiteral(TARNWICK_EXECUTABLE), {});
        QElapsedTimer waiting;
        waiting.start();
        // Asks the bus every 20 ms for up to 30 seconds. The question is a blocking call, so no
        // event loop is needed; an invalid reply counts as not there yet.
        while (waiting.elapsed() < 30000) {
            const auto reply = QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QStringLiteral("io.tarnwick.Tarnwick"));
            if (reply.isValid() && reply.value()) {
                return true;
            }
            QThread::msleep(20);
        }
        return false;
    }

    // Asks the instance to end and gives it 10 seconds before killing it. This happens before the
    // members are destroyed, so its home folder still exists while it shuts down.
    ~CommandLine() {
        if (instance.state() != QProcess::NotRunning) {
            instance.terminate();
            if (!instance.waitForFinished(10000)) {
                instance.kill();
                instance.waitForFinished(2000);
            }
        }
    }

private:
    static QByteArray record(const QByteArray& id, const QByteArray& name,
                             const QByteArray& content) {
        QByteArray escaped = content;
        // Backslashes have to go first; later they would double the ones added for quotes and
        // newlines. A newline after a"b gives a\"b\n in the file. Other control characters are not
        // escaped, so the content must not contain them, and id and name go in as they are.
        escaped.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n");
        return "{\"id\": \"" + id + "\", \"name\": \"" + name + "\", \"content\": \"" + escaped +
               "\", \"keepLog\": false, \"language\": \"bash\", \"bookmark\": null, "
               "\"category\": \"\"}";
    }

    // Declared first and so destroyed last: the folder is removed only after the process object is
    // gone.
    QTemporaryDir home;
    QList<QByteArray> withBus;
    QList<QByteArray> headless;
    QProcess instance;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        // The instance needs a session bus: a private one.
        const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        if (!runner.isEmpty()) {
            // The second copy finds the bus address set and skips this branch, so it does not
            // start itself again. It gets the same arguments, and its exit code becomes this
            // one's.
            return QProcess::execute(runner, QStringList{"--", app.applicationFilePath()} +
                                                 app.arguments().mid(1));
        }
    }
    AppLogger::setLevel(LogLevel::error);
    // Text that is not a number reads as 0. For the throughput rounds, 0 or less leaves out the
    // whole second part.
    const int latencyRounds = argc > 1 ? std::atoi(argv[1]) : 101;
    const int throughputRounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const long long megabytes = argc > 3 ? std::atoll(argv[3]) : 200;
    // Megabytes are decimal here: 200 gives 200,000,000 bytes. The 64-bit type matters for larger
    // requests, as 3000 MB would already exceed a 32-bit int.
    const long long bytes = megabytes * 1000 * 1000;
    // Runs leave their folders behind by design: give them a folder of this program's own, on
    // the same file system as the runtime folder (or the temporary folder) they would use.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QTemporaryDir runFolders((runtime.isEmpty() ? QDir::tempPath() : runtime) +
                             QStringLiteral("/bench_execution-XXXXXX"));
    // Set before the executor is made, and after the old value was saved in `runtime` for the line
    // printed below.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runFolders.path()));
    std::printf("run folders under: %s\n",
                runtime.isEmpty() ? qPrintable(QDir::tempPath() + " (XDG_RUNTIME_DIR unset)")
                                  : qPrintable(runtime));

    // 1. Start latency, the two measured alternately.
    QTemporaryDir dir;
    const QByteArray bareFile = QFile::encodeName(dir.filePath("bare.sh"));
    {
        // The inner block closes the file before it is run. Linux refuses to execute a file that
        // is still open for writing.
        QFile file(QString::fromLocal8Bit(bareFile));
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\necho x\n");
    }
    ::chmod(bareFile.constData(), 0700);
    ScriptExecutorManager executor;
    auto latencyScript = Script::create("latency", "#!/bin/sh\necho x\n", false);
    std::vector<double> bare, ours, calls;
    for (int i = 0; i < latencyRounds; ++i) {
        bare.push_back(bareSpawnLatency(bareFile));
        ours.push_back(executorLatency(executor, latencyScript, calls));
    }
    const double bareMedian = median(bare), oursMedian = median(ours);
    std::printf("\nstart latency to the first output byte (median of %d)\n", latencyRounds);
    std::printf("  bare posix_spawn + read:     %8.3f ms\n", bareMedian);
    std::printf("  ScriptExecutorManager:       %8.3f ms\n", oursMedian);
    std::printf("  of which startExecution():   %8.3f ms\n", median(calls));
    std::printf("  ratio:                       %8.2f  (target <= 1.50)\n",
                oursMedian / bareMedian);

    // The same through the command line, alternately headless and through the instance.
    const QByteArray command = "yes 'some log line' | head -c " + QByteArray::number(bytes);
    CommandLine commandLine("#!/bin/sh\necho x\n", "#!/bin/sh\n" + command + "\n");
    const bool instance = commandLine.startInstance();
    if (!instance) {
        std::printf("  (the instance did not appear on the bus: no figures through it)\n");
    }
    // Kept between 1 and 21 because each round starts a whole program: 101 becomes 21, and 0
    // becomes 1.
    const int cliRounds = std::max(1, std::min(latencyRounds, 21));
    std::vector<double> headlessStarts, instanceStarts;
    for (int i = 0; i < cliRounds; ++i) {
        headlessStarts.push_back(commandLine.run("Latency", false, false));
        if (instance) {
            instanceStarts.push_back(commandLine.run("Latency", true, false));
        }
    }
    const auto printCli = [&](const char* what, const std::vector<double>& values) {
        // The exact comparison works because run() answers the literal -1 and these values are
        // stored unscaled.
        const bool failed = std::find(values.begin(), values.end(), -1.0) != values.end();
        std::printf("  %-28s %8.3f ms  %5.2f x the executor%s\n", what, median(values),
                    median(values) / oursMedian, failed ? "  (SOME RUNS FAILED)" : "");
    };
    std::printf("  command line (median of %d, the command's own start-up included):\n", cliRounds);
    printCli("run --wait, headless:", headlessStarts);
    if (instance) {
        printCli("run --wait, via the instance:", instanceStarts);
    }

    if (throughputRounds <= 0) {
        return 0;
    }
    // Brings the latency figures out before the long part begins, also when standard output is a
    // pipe or a file and so fully buffered.
    std::fflush(stdout);

    // 2. Throughput and peak memory.
    auto bigScript =
        Script::create("throughput", "#!/bin/sh\n" + QString::fromLatin1(command) + "\n", false);
    std::vector<double> shellSeconds, ourSeconds, peaks, exits, hugePages;
    qsizetype logSize = 0;
    int publications = 0;
    for (int i = 0; i < throughputRounds; ++i) {
        shellSeconds.push_back(shellPipeline(command + " | cat > /dev/null"));

        // The order counts: note the current resident size, reset the peak to it, then start. The
        // peak minus this baseline is what the run added.
        const double baseline = statusMegabytes("VmRSS:");
        resetPeakMemory();
        publications = 0;
        const auto start = Clock::now();
        auto running = executor.startExecution(bigScript).runningScript();
        if (!running) {
            std::printf("start failed\n");
            return 1;
        }
        double exitSeconds = 0;
        // Records when the child ended, separately from the end of the run, so that the time spent
        // after the child's exit can be seen.
        QObject::connect(running->process().get(), &ChildProcess::finished,
                         [&] { exitSeconds = millisecondsSince(start) / 1000.0; });
        // One subscriber that looks at the text without keeping a copy of it.
        auto subscription = running->logs.subscribe([&](const QString& text) {
            // Overwritten by each call, so the length of the last published text remains. Both
            // this and the count describe the last round when they are printed.
            logSize = text.size();
            ++publications;
        });
        waitUntil([&] { return running->hasEnded(); });
        ourSeconds.push_back(millisecondsSince(start) / 1000.0);
        exits.push_back(exitSeconds);
        // Read while `running` is still held and the subscription is active, before the waiting
        // below can change the picture. The time was taken first, so reading /proc is not part of
        // it.
        peaks.push_back(statusMegabytes("VmHWM:") - baseline);
        hugePages.push_back(smapsMegabytes("AnonHugePages:"));
        subscription.cancel();
        // The next baseline is taken only once the executor has dropped this run from its list.
        waitUntil([&] { return !executor.runningScripts.value().contains(running); });
    }
    const double shellMedian = median(shellSeconds), ourMedian = median(ourSeconds);
    const double mb = double(bytes) / 1e6;
    std::printf("\noutput throughput, %lld MB of text lines (median of %d)\n", megabytes,
                throughputRounds);
    std::printf("  shell: ... | cat > /dev/null %8.3f s  %8.0f MB/s\n", shellMedian,
                mb / shellMedian);
    std::printf("  executor into the log:       %8.3f s  %8.0f MB/s\n", ourMedian, mb / ourMedian);
    std::printf("  (the child itself exited after %.3f s)\n", median(exits));
    // Both handle the same number of bytes, so the throughput ratio is the inverse ratio of the
    // times: 0.20 s for the shell and 0.25 s for the executor give 0.80.
    std::printf("  executor / shell throughput: %8.2f  (target >= 0.50)\n",
                shellMedian / ourMedian);
    std::printf("  log length: %lld characters in %d publications\n",
                static_cast<long long>(logSize), publications - 1);
    // Memory per output, for example 500 MB above the baseline for 200 MB of text gives 2.50.
    std::printf("  peak memory above the start: %8.0f MB = %.2f x the output (target <= 3)\n",
                median(peaks), median(peaks) / mb);
    std::printf("  of the log in huge pages at the end: %.0f MB\n", median(hugePages));

    std::vector<double> headlessSeconds, instanceSeconds;
    for (int i = 0; i < throughputRounds; ++i) {
        // run() answers milliseconds, so a failed run is stored as -0.001 rather than -1.
        headlessSeconds.push_back(commandLine.run("Throughput", false, true) / 1000.0);
        if (instance) {
            instanceSeconds.push_back(commandLine.run("Throughput", true, true) / 1000.0);
        }
    }
    const auto printThroughput = [&](const char* what, const std::vector<double>& values) {
        // Tests for any negative value because the failure mark was divided by 1000 and would not
        // equal -1.
        const bool failed = std::find_if(values.begin(), values.end(),
                                         [](double v) { return v < 0; }) != values.end();
        std::printf("  %-28s %8.3f s  %8.0f MB/s  %5.2f of the shell%s\n", what, median(values),
                    mb / median(values), shellMedian / median(values),
                    failed ? "  (SOME RUNS FAILED)" : "");
    };
    std::printf("  command line, output to /dev/null:\n");
    printThroughput("run --wait, headless:", headlessSeconds);
    if (instance) {
        printThroughput("run --wait, via the instance:", instanceSeconds);
    }
    return 0;
}
