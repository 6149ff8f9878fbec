// `tarnwick run NAME --wait` with a large output, side by side with the shell's pipeline of the
// same script, without an instance and through one; then many short runs through the instance
// with its descriptors, threads and resident memory as they go. Run it under dbus-run-session:
//   dbus-run-session -- bench_cli_output [--bytes N] [--repeat N] [--runs N] [--large-runs N]
//                                        [--tarnwick PATH]
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// A zero in runs or largeRuns leaves that part of the report out; the large runs are off unless
// asked for.
struct Options {
    qint64 bytes = 1'000'000'000;
    int repeat = 3;
    int runs = 1000;
    int largeRuns = 0;
    QString tarnwick = QStringLiteral(TARNWICK_EXECUTABLE);
};

// Arguments are read in pairs of key and value. An unknown key is skipped with its value, and a
// last key without a value is ignored, so both leave the defaults in place.
Options parse(const QStringList& arguments) {
    Options options;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& key = arguments.at(i);
        const QString& value = arguments.at(i + 1);
        if (key == "--bytes") {
            options.bytes = value.toLongLong();
        } else if (key == "--repeat") {
            options.repeat = value.toInt();
        } else if (key == "--runs") {
            options.runs = value.toInt();
        } else if (key == "--large-runs") {
            options.largeRuns = value.toInt();
        } else if (key == "--tarnwick") {
            options.tarnwick = value;
        }
    }
    return options;
}

// Builds one script entry of the library's JSON. Only the content is escaped, and only for
// backslash, quote and newline; id and name go in as they are, so they must not need escaping.
QByteArray record(const QByteArray& id, const QByteArray& name, const QByteArray& content) {
    QByteArray escaped = content;
    // Backslashes go first: done later, the ones added for quotes and newlines would be doubled
    // too.
    escaped.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n");
    return "{\"id\": \"" + id + "\", \"name\": \"" + name + "\", \"content\": \"" + escaped +
           "\", \"keepLog\": false, \"language\": \"bash\", \"bookmark\": null, \"category\": "
           "\"\"}";
}

struct Measured {
    double seconds = 0;
    long maxResidentKiB = 0; // of the process the shell execs, when asked
    // Stays -1 when the shell could not be started, and is also -1 when a signal ended it;
    // otherwise it is the exit code.
    int status = -1;
};

// Runs `command` with /bin/sh; the time to its end and the peak memory of the process itself
// (with `exec` in front, that is the program the shell becomes).
Measured runShell(const QString& command, const QStringList& environment) {
    std::vector<QByteArray> envBytes;
    for (const QString& entry : environment) {
        envBytes.push_back(entry.toLocal8Bit());
    }
    // These pointers borrow the bytes held in envBytes, which therefore has to live until
    // posix_spawn has returned. The null pointer added last ends the array.
    std::vector<char*> envp;
    for (QByteArray& entry : envBytes) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    QByteArray script = command.toLocal8Bit();
    char sh[] = "/bin/sh";
    char dashC[] = "-c";
    char* argv[] = {sh, dashC, script.data(), nullptr};
    QElapsedTimer timer;
    timer.start();
    pid_t pid = -1;
    Measured measured;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, envp.data()) != 0) {
        return measured;
    }
    int status = 0;
    // wait4 gives the figures for this one child, where getrusage over the children would mix in
    // the largest of all earlier rounds. On Linux ru_maxrss is in KiB.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    measured.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    measured.maxResidentKiB = usage.ru_maxrss;
    measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return measured;
}

// The fastest round is the one least disturbed by other load. Needs at least one round, as there
// is no result for an empty list.
Measured best(const std::vector<Measured>& all) {
    return *std::min_element(all.begin(), all.end(), [](const Measured& a, const Measured& b) {
        return a.seconds < b.seconds;
    });
}

// The commands of one comparison, run in turn in each round so that each sees the same load;
// the first is the one the others are compared with.
struct Compared {
    const char* what;
    QString command;
    QStringList environment;
    std::vector<Measured> rounds;
};

// Adds exactly one result to each command in each round, so index i means the same round for all
// of them; printLine pairs the results by that index.
void runRounds(std::vector<Compared>& commands, int repeat) {
    for (int round = 0; round < repeat; ++round) {
        for (Compared& compared : commands) {
            compared.rounds.push_back(runShell(compared.command, compared.environment));
        }
    }
}

// Takes its own copy to sort. For an even count it gives the upper of the two middle values: of 1,
// 2, 3, 4 it returns 3. An empty list gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Keeps a path with spaces as one word in the text given to /bin/sh. The path itself must not
// contain a single quote.
QString quoted(const QString& path) {
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// Reads a number from the process's status file: for the key "VmRSS:" the line "VmRSS:   20480 kB"
// is cut to "20480 kB" and gives 20480. The result is -1 when the process is gone or has no such
// line.
long procValue(qint64 pid, const char* key) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(static_cast<qsizetype>(qstrlen(key)))
                .trimmed()
                .split(' ')
                .first()
                .toLong();
        }
    }
    return -1;
}

int entries(const QString& folder) {
    // QDir::System is needed for /proc/PID/fd: links to sockets and pipes point to no real path,
    // and QDir lists such links only with this flag.
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
}

// Counts the ended children that the process has not yet waited for.
int zombiesOf(qint64 pid) {
    int zombies = 0;
    QDirIterator it("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile stat(it.next() + "/stat");
        // Processes may end between the listing and this open, and some folders in /proc are not
        // processes; both are passed over.
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        // The program name stands in parentheses and may itself contain spaces or parentheses, so
        // the fields are split only after the last one. "812 (a b) Z 77 ..." leaves "Z 77 ...":
        // field 0 is the state, field 1 the parent's pid.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        zombies += fields.size() > 1 && fields.at(0) == "Z" && fields.at(1).toLongLong() == pid;
    }
    return zombies;
}

// Hashes the output piece by piece as it arrives, so that some 200 MB need not be held in memory.
// Standard error is left out of the hash.
QByteArray checksumOf(const QString& command, const QStringList& environment) {
    QProcess process;
    process.setEnvironment(environment);
    process.start("/bin/sh", {"-c", command});
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The second condition picks up bytes already buffered when the wait reports that nothing more
    // is coming.
    while (process.waitForReadyRead(60000) || process.bytesAvailable() > 0) {
        hash.addData(process.readAllStandardOutput());
    }
    process.waitForFinished();
    return hash.result().toHex();
}

// A failed query to the bus counts as no instance, so the caller's polling just goes on.
bool instanceOnBus() {
    const auto reply =
        QDBusConnection::sessionBus().interface()->isServiceRegistered("io.tarnwick.Tarnwick");
    return reply.isValid() && reply.value();
}

// The best round, its share of the best round of the baseline, and the median of the shares
// round by round (the baseline's and this command's run one after the other).
void printLine(const Compared& compared, const Compared& baseline, double bytes) {
    const Measured m = best(compared.rounds);
    const double baseSeconds = best(baseline.rounds).seconds;
    std::vector<double> shares;
    long peak = 0;
    bool failed = false;
    for (std::size_t i = 0; i < compared.rounds.size(); ++i) {
        // Baseline time divided by this command's time: 2.0 s against 2.5 s gives 0.80, and more
        // than 1 means faster than the pipeline.
        shares.push_back(baseline.rounds[i].seconds / compared.rounds[i].seconds);
        peak = std::max(peak, compared.rounds[i].maxResidentKiB);
        // One failed round is enough to mark the whole line.
        failed |= compared.rounds[i].status != 0;
    }
    std::printf("  %-46s %7.2f s %8.0f MB/s  %5.2f of the pipeline (median by round %5.2f)",
                compared.what, m.seconds, bytes / m.seconds / 1e6, baseSeconds / m.seconds,
                median(shares));
    if (peak > 0) {
        std::printf("  peak resident %ld MB", peak / 1024);
    }
    std::printf("%s\n", failed ? "  (FAILED)" : "");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    // The variable is tested first, so that a bus found by some other means is not used in place
    // of the private one.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        !QDBusConnection::sessionBus().isConnected()) {
        std::fprintf(stderr, "run it under dbus-run-session\n");
        return 2;
    }
    // All data of the programs under test lives in this folder, which is deleted when main
    // returns. The instance is declared later and so is destroyed first, while its folder still
    // exists.
    QTemporaryDir home;
    QDir().mkpath(home.path() + "/data/io.tarnwick.Tarnwick");
    QDir().mkpath(home.path() + "/config");
    QDir().mkpath(home.path() + "/run");
    // XDG_RUNTIME_DIR has to be accessible to its owner alone.
    QFile::setPermissions(home.path() + "/run",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // head cuts the output at exactly the wanted size, even within a line: the default of
    // 1,000,000,000 bytes is 17,857,142 lines of 56 bytes and 48 bytes of the next.
    const QByteArray outputScript =
        "#!/bin/sh\nyes 'a line of output, 0123456789 abcdefghijklmnopqrstuvwxyz' | head -c " +
        QByteArray::number(options.bytes) + "\n";
    const QByteArray largeScript = "#!/bin/sh\nseq 1 24000000\n";
    QFile library(home.path() + "/data/io.tarnwick.Tarnwick/Tarnwick.json");
    library.open(QIODevice::WriteOnly);
    library.write(
        "[" + record("E0000000-0000-4000-8000-000000000001", "Output", outputScript) + ",\n" +
        record("E0000000-0000-4000-8000-000000000002", "Tiny", "#!/bin/sh\necho ok\n") + ",\n" +
        record("E0000000-0000-4000-8000-000000000003", "Large", largeScript) + "]\n");
    library.close();
    // The same text as the library's "Output" script, so that the plain pipeline and tarnwick run
    // identical work.
    QFile scriptFile(home.path() + "/output.sh");
    scriptFile.open(QIODevice::WriteOnly);
    scriptFile.write(outputScript);
    scriptFile.close();

    QStringList environment = QProcess::systemEnvironment();
    // Old entries are removed before the new ones are added, as runShell hands the list on
    // unchanged and a variable named twice would reach the programs with two values.
    environment.removeIf([](const QString& entry) {
        return entry.startsWith("HOME=") || entry.startsWith("XDG_") || entry.startsWith("TMPDIR=");
    });
    environment << "HOME=" + home.path() << "XDG_DATA_HOME=" + home.path() + "/data"
                << "XDG_CONFIG_HOME=" + home.path() + "/config"
                << "XDG_RUNTIME_DIR=" + home.path() + "/run"
                << "TMPDIR=" + home.path() << "QT_QPA_PLATFORM=offscreen";
    QStringList headless = environment;
    headless.removeIf(
        [](const QString& entry) { return entry.startsWith("DBUS_SESSION_BUS_ADDRESS="); });
    // An address where nothing listens makes the connection fail. With the variable merely
    // missing, a D-Bus library may look for a session bus elsewhere.
    headless << "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home.path() + "/no-bus";

    const QString tarnwick = quoted(options.tarnwick);
    const double bytes = static_cast<double>(options.bytes);
    QProcess instance;
    instance.setEnvironment(environment);
    instance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Nobody reads the instance's standard output here, so it is discarded; its errors still reach
    // the terminal.
    instance.setStandardOutputFile(QProcess::nullDevice());
    instance.start(options.tarnwick, {});
    QElapsedTimer waiting;
    waiting.start();
    while (!instanceOnBus() && waiting.elapsed() < 30000) {
        QThread::msleep(20);
    }
    // Asked again because the loop also ends on time-out. Returning here destroys the QProcess,
    // which kills the program.
    if (!instanceOnBus()) {
        std::fprintf(stderr, "the instance did not appear on the bus\n");
        return 1;
    }
    const qint64 pid = instance.processId();
    // Taken before the first run, for comparison with the figure after all rounds.
    const long residentBefore = procValue(pid, "VmRSS:");

    // The headless runs are given no bus: they never see the instance.
    std::vector<Compared> commands{
        {"sh SCRIPT | cat > /dev/null",
         "/bin/sh " + quoted(home.path() + "/output.sh") + " | cat > /dev/null",
         environment,
         {}},
        {"no instance: run --wait > /dev/null",
         "exec " + tarnwick + " run Output --wait > /dev/null",
         headless,
         {}},
        {"no instance: run --wait | cat > /dev/null",
         tarnwick + " run Output --wait | cat > /dev/null",
         headless,
         {}},
        {"instance: run --wait > /dev/null",
         "exec " + tarnwick + " run Output --wait > /dev/null",
         environment,
         {}},
        {"instance: run --wait | cat > /dev/null",
         tarnwick + " run Output --wait | cat > /dev/null",
         environment,
         {}},
    };
    std::printf("%lld bytes of output, %d rounds, the commands in turn in each (best round; "
                "peak resident: the largest)\n",
                options.bytes, options.repeat);
    runRounds(commands, options.repeat);
    // The first line compares the pipeline with itself and so shows a share of 1.00.
    for (const Compared& compared : commands) {
        printLine(compared, commands.front(), bytes);
    }
    std::printf("  instance resident: %ld MB before, %ld MB after, peak %ld MB\n",
                residentBefore / 1024, procValue(pid, "VmRSS:") / 1024,
                procValue(pid, "VmHWM:") / 1024);

    if (options.largeRuns > 0) {
        // The reference comes from running seq directly, before the timer starts, so it is not
        // part of the time per run.
        const QByteArray expected = checksumOf("seq 1 24000000", environment);
        int exact = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < options.largeRuns; ++i) {
            exact += checksumOf(tarnwick + " run Large --wait", environment) == expected;
        }
        std::printf("\n%d runs of seq 1 24000000 (about 200 MB) through the instance: %d "
                    "byte-exact by SHA-256, %.1f s each\n",
                    options.largeRuns, exact,
                    static_cast<double>(timer.elapsed()) / 1000.0 / options.largeRuns);
    }

    if (options.runs > 0) {
        std::printf("\n%d runs of `echo ok` through the instance (run --wait, one after the "
                    "other)\n",
                    options.runs);
        std::printf("  %6s %12s %8s %14s\n", "runs", "descriptors", "threads", "resident KiB");
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        int failures = 0;
        // One pass more than there are runs: the last only prints, so 1000 runs give rows at 0,
        // 100 and so on up to 1000. Steady figures down the table mean that nothing piles up in
        // the instance.
        for (int i = 0; i <= options.runs; ++i) {
            if (i % 100 == 0) {
                std::printf("  %6d %12d %8d %14ld\n", i, entries(fds), entries(tasks),
                            procValue(pid, "VmRSS:"));
                // Shows each row at once, even when the output goes to a pipe or file.
                std::fflush(stdout);
            }
            if (i < options.runs) {
                // The shell's $( ) drops the final newline, so "ok" is what a correct run leaves.
                // The status tells whether the text matched, not how the run itself exited.
                const Measured m =
                    runShell("test \"$(" + tarnwick + " run Tiny --wait)\" = ok", environment);
                failures += m.status != 0;
            }
        }
        // Zombies are counted while the instance still lives; once it ends, its children pass to
        // another parent.
        std::printf("  failed runs: %d, zombies: %d\n", failures, zombiesOf(pid));
    }
    instance.terminate();
    instance.waitForFinished(10000);
    return 0;
}
