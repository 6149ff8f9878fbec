// The cost of the run history: a run of much output with the history on against off (in one
// program, alternating), and listing and checking a history of 10,000 runs. Prints figures.
#include "AppLogger.h"
#include "BuildConfig.h"
#include "RunHistory.h"
#include "RunHistoryStore.h"
#include "RunRecordWriter.h"
#include "ScriptExecutorManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

namespace {

// Measures what keeping a run history costs, in three stages that print their figures. First the
// same output-heavy script runs with and without a history attached, then a synthetic history is
// written and timed for listing and checking, and last the command-line program reads that
// synthetic history in cold processes. The last stage depends on the second: it finds the records
// only because both build the same path below one state folder. Samples are reduced to a median,
// which for an even count is the upper of the two middle values (1, 2, 3, 4 gives 3) and for no
// samples is 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Both times count from the same timer start, so `written` includes `ended` and is not the extra
// time alone.
struct Timing {
    double ended = 0;   // seconds from the start to the end of the run
    double written = 0; // to the history's record complete (equal to `ended` without history)
};

// Runs the script once in an executor of its own. The history is attached before the timer starts,
// so attaching is not part of the figures. A start that fails gives a Timing of zeros.
Timing runOnce(const ScriptPtr& script, RunHistory* history) {
    ScriptExecutorManager executor;
    if (history) {
        history->attach(executor);
    }
    QElapsedTimer timer;
    timer.start();
    const ExecutionResult result = executor.startExecution(script);
    if (!result) {
        std::printf("start failed\n");
        return {};
    }
    const RunningScriptPtr running = result.runningScript();
    QEventLoop loop;
    QObject::connect(running.get(), &RunningScript::ended, &loop, &QEventLoop::quit);
    // The connection is made before this check. A run that has already ended would not emit the
    // signal again, and the loop would then wait for good.
    if (!running->hasEnded()) {
        loop.exec();
    }
    Timing timing;
    timing.ended = timer.nsecsElapsed() / 1e9;
    // Waiting here, while the executor still exists, also keeps one run's writing from overlapping
    // the next run's measurement.
    if (history) {
        history->waitUntilWritten();
    }
    timing.written = timer.nsecsElapsed() / 1e9;
    return timing;
}

void throughput(const QString& folder, qint64 megabytes, int rounds) {
    // `head` ends the output at an exact size in decimal megabytes (200 gives 200,000,000 bytes),
    // the same unit the MB/s figures use.
    auto script = Script::create(
        QStringLiteral("Output"),
        QStringLiteral("#!/bin/sh\nyes 'a line of text as a script prints it, 64 bytes long "
                       "......' | head -c %1\n")
            .arg(megabytes * 1000 * 1000),
        false);
    RunHistory history(RunHistoryStore::Limits{}, folder);
    std::vector<double> off, on, onWritten;
    // Which goes first changes every round: the second run of a pair reuses the memory the
    // first one's log freed, which makes it faster.
    for (int round = 0; round < rounds * 2; ++round) {
        // The order is on, off, off, on, and then repeats: round 1 has 1 % 2 == 0 false and 1 / 2
        // % 2 == 0 true, so it runs without history. Each pair of rounds holds one run of either
        // kind, so both sides end up with `rounds` samples.
        const bool withHistory = (round % 2 == 0) == (round / 2 % 2 == 0);
        const Timing timing = runOnce(script, withHistory ? &history : nullptr);
        if (withHistory) {
            on.push_back(timing.ended);
            onWritten.push_back(timing.written);
        } else {
            off.push_back(timing.ended);
        }
    }
    const double mb = double(megabytes);
    std::printf("\n%lld MB of output in one run (median of %d, alternating)\n", megabytes, rounds);
    std::printf("  history off:                 %8.3f s  %8.0f MB/s\n", median(off),
                mb / median(off));
    std::printf("  history on, run ended:       %8.3f s  %8.0f MB/s\n", median(on),
                mb / median(on));
    std::printf("  history on, record complete: %8.3f s  %8.0f MB/s\n", median(onWritten),
                mb / median(onWritten));
    // Times divided as off by on give the ratio of throughputs, since the amount of output is the
    // same: 1.00 s off and 1.25 s on is 0.80.
    std::printf("  on / off throughput:         %8.2f  (target >= 0.80)\n",
                median(off) / median(on));
    std::printf("  on (record complete) / off:  %8.2f\n", median(off) / median(onWritten));
    // What the writer's bounded queue let go beyond what the per-run limit leaves out anyway
    // (nothing, unless the disk is slower than the output).
    qint64 dropped = 0;
    const qint64 kept = RunHistoryStore::Limits{}.outputPerRun;
    for (const RunSummary& run : RunHistoryStore(folder).list()) {
        // With a limit of 50 bytes, an output of 200 and 160 omitted, the limit accounts for 150
        // and the queue for 10. An output below the limit makes the inner difference negative, so
        // it is raised to 0.
        dropped = std::max(dropped, run.omittedBytes - std::max<qint64>(0, run.outputBytes - kept));
    }
    std::printf("  dropped by the full queue, worst run: %lld bytes\n",
                static_cast<long long>(dropped));
}

// Builds a history of `runs` small records without running a script, then times the store on it.
// The records go through the real writer, while the index is gathered in memory and written once
// at the end.
void listing(const QString& folder, int runs) {
    RunHistoryStore store(folder);
    if (auto error = store.prepare()) {
        std::printf("%s\n", qPrintable(*error));
        return;
    }
    QByteArray index;
    const QDateTime start = QDateTime::currentDateTime().addDays(-30);
    for (int i = 0; i < runs; ++i) {
        RunSummary summary;
        summary.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // Runs are shared out over 200 scripts, so 10,000 runs make 50 for each. Run 207 belongs
        // to script 7, whose id ends in 000000000007.
        summary.scriptId =
            QStringLiteral("C0000000-0000-4000-8000-%1").arg(i % 200, 12, 10, QLatin1Char('0'));
        summary.scriptName = QStringLiteral("Script %1").arg(i % 200);
        summary.trigger = QStringLiteral("menu");
        summary.start = start.addSecs(i * 60);
        summary.end = summary.start.addSecs(3);
        summary.exitCode = i % 7 == 0 ? 1 : 0;
        {
            RunRecordWriter writer(folder, qint64(10) << 20);
            writer.open(summary);
            writer.append(OutputStream::standardOutput, "some output\n");
            writer.finish(summary);
        }
        index += summary.toJson() + '\n';
    }
    // Truncating replaces an index that is already there, so the file holds one JSON line for each
    // summary made above.
    QFile file(folder + QStringLiteral("/index.jsonl"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(index);
    file.close();

    std::vector<double> lists, checks;
    qsizetype listed = 0;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        listed = store.list().size();
        lists.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        RunHistoryStore::Limits limits;
        // Well above the 50 runs each script has here, so this limit gives the check no run to
        // remove.
        limits.runsPerScript = 1000;
        limits.totalBytes = 0;
        store.recover(limits);
        checks.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("\na history of %lld runs (%.1f MB index; median of 7)\n", qlonglong(listed),
                index.size() / 1e6);
    std::printf("  listing (read and parse the index): %8.2f ms  (target < 50)\n", median(lists));
    std::printf("  start-up check (recover):           %8.2f ms\n", median(checks));
}

// The line read from /proc/loadavg brings its own line break. Where the file can't be opened,
// nothing is printed.
void printLoad(const char* when) {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (file.open(QIODevice::ReadOnly)) {
        std::printf("load %s: %s", when, file.readAll().constData());
    }
}

// Seconds from spawning `/bin/sh -c command` (in `environment`) to its end: a cold process each
// time, as a user meets the command.
double timeShell(const QByteArray& command, const QStringList& environment) {
    // These arrays own the text that `envp` points into, so they must stay unchanged until the
    // spawn returns. That is why the pointers are gathered in a second loop, once the list is
    // complete.
    std::vector<QByteArray> envBytes;
    envBytes.reserve(size_t(environment.size()));
    for (const QString& entry : environment) {
        envBytes.push_back(entry.toLocal8Bit());
    }
    std::vector<char*> envp;
    envp.reserve(envBytes.size() + 1);
    for (QByteArray& entry : envBytes) {
        envp.push_back(entry.data());
    }
    // posix_spawn finds the end of the environment by this null pointer, as it does for `argv`.
    envp.push_back(nullptr);
    // A copy, because `argv` takes pointers to writable characters and `command` is const.
    QByteArray script = command;
    char sh[] = "/bin/sh";
    char dashC[] = "-c";
    char* argv[] = {sh, dashC, script.data(), nullptr};
    QElapsedTimer timer;
    timer.start();
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, envp.data()) != 0) {
        return 0;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The shipped `tarnwick history` over the history `listing` wrote, beside jq over the same index,
// in turn in every round.
void commands(const QString& stateHome, int rounds) {
    const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
    const QString index = stateHome + QLatin1Char('/') +
                          QString::fromUtf8(BuildConfig::bundleIdentifier) +
                          QStringLiteral("/runs/index.jsonl");
    QStringList environment = QProcess::systemEnvironment();
    // The old entries go first, so that each variable set below appears once and the caller's own
    // folders don't reach the timed commands.
    environment.removeIf([](const QString& entry) {
        return entry.startsWith(QLatin1String("XDG_")) || entry.startsWith(QLatin1String("HOME="));
    });
    environment << QStringLiteral("HOME=") + stateHome
                << QStringLiteral("XDG_STATE_HOME=") + stateHome
                << QStringLiteral("XDG_CONFIG_HOME=") + stateHome + QStringLiteral("/config")
                << QStringLiteral("XDG_DATA_HOME=") + stateHome + QStringLiteral("/data");
    const QByteArray tarnwick = TARNWICK_EXECUTABLE;
    struct Command {
        const char* what;
        QByteArray line;
        std::vector<double> seconds;
    };
    // The order matters further down: jq must stay last for `pop_back`, and the final ratio takes
    // entries 1 and 2. `exec` makes the shell turn into the command, so the process waited for is
    // the command itself.
    std::vector<Command> all = {
        {"tarnwick history --limit 10", "exec " + tarnwick + " history --limit 10 >/dev/null", {}},
        {"tarnwick history --limit 10000 --json",
         "exec " + tarnwick + " history --limit 10000 --json >/dev/null",
         {}},
        {"jq -s . index.jsonl",
         "exec '" + jq.toLocal8Bit() + "' -s . '" + index.toLocal8Bit() + "' >/dev/null",
         {}},
    };
    if (jq.isEmpty()) {
        std::printf("\njq is not installed: no reference\n");
        all.pop_back();
    }
    for (Command& command : all) {
        // The time of this first run is thrown away.
        timeShell(command.line, environment); // warm the page cache alike for each
    }
    for (int round = 0; round < rounds; ++round) {
        for (Command& command : all) {
            command.seconds.push_back(timeShell(command.line, environment));
        }
    }
    std::printf("\nthe shipped command, a cold process each time (median of %d, in turn)\n",
                rounds);
    for (const Command& command : all) {
        std::printf("  %-32s %8.1f ms\n", command.what, median(command.seconds) * 1e3);
    }
    std::printf("  --limit 10:                      target < 20 ms\n");
    // Three entries are left only if jq was found; otherwise there is nothing to divide by.
    if (all.size() == 3) {
        std::printf("  --json (all) / jq:               %8.2f  (target <= 1.20)\n",
                    median(all[1].seconds) / median(all[2].seconds));
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    AppLogger::setLevel(LogLevel::error);
    qint64 megabytes = 200;
    int rounds = 3;
    int commandRounds = 11;
    // Stops one short of the end, so an option given last without a value is ignored. A value that
    // is not a number becomes 0, which for `--megabytes` and `--command-rounds` skips that stage.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--megabytes") == 0) {
            megabytes = QByteArray(argv[i + 1]).toLongLong();
        } else if (qstrcmp(argv[i], "--rounds") == 0) {
            rounds = QByteArray(argv[i + 1]).toInt();
        } else if (qstrcmp(argv[i], "--command-rounds") == 0) {
            commandRounds = QByteArray(argv[i + 1]).toInt();
        }
    }
    QTemporaryDir dir;
    // --keep: leave the folders for a look afterwards.
    dir.setAutoRemove(!QCoreApplication::arguments().contains(QStringLiteral("--keep")));
    std::printf("history folders under: %s\n", qPrintable(dir.path()));
    printLoad("at the start");
    if (megabytes > 0) {
        throughput(dir.path() + QStringLiteral("/output"), megabytes, rounds);
    }
    // `commands` passes this folder as XDG_STATE_HOME and expects the index in the bundle
    // identifier's `runs` folder below it, so the path given to `listing` must keep that shape.
    const QString stateHome = dir.path() + QStringLiteral("/state");
    listing(stateHome + QLatin1Char('/') + QString::fromUtf8(BuildConfig::bundleIdentifier) +
                QStringLiteral("/runs"),
            10000);
    if (commandRounds > 0) {
        commands(stateHome, commandRounds);
    }
    printLoad("at the end");
    return 0;
}
