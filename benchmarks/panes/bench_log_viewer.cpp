// A run that writes 100 MB of lines while the log viewer shows it: how responsive the window
// stays (event-loop latency, measured by a 10 ms timer) and how much memory the process takes.
//
// Usage: bench_log_viewer [megabytes] [--no-pane] [--paced] [--whole] [--yes SECONDS] [--rounds N]
// Without --no-pane each round runs the script without and with the viewer, in turn.
//                         (QT_QPA_PLATFORM=offscreen works)
// --whole: the viewer keeps the whole log (no limit on the text it shows), for comparison.
// --paced: the script writes 500 KB at a time with a pause of 10 ms after each, so that the
// window is measured over a run of several seconds rather than one burst.
// --yes: the script is `yes` for that many seconds (then stopped), at full speed without end.

#include "HVCodeEditorTextView.h"
#include "LogViewerViewController.h"
#include "RunningScript.h"
#include "Script.h"
#include "ScriptExecutorManager.h"
#include "Subscription.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

// Resident and peak resident memory of this process, in bytes.
std::pair<qint64, qint64> memory() {
    // Both figures stay 0 where this Linux file cannot be opened.
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 rss = 0, peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) {
                // The label takes six characters; what follows is padding, a number and its unit
                // in units of 1024 bytes. A line "VmRSS:   2048 kB" yields 2048, thus 2097152
                // bytes.
                rss = line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
            } else if (line.startsWith("VmHWM:")) {
                peak = line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
            }
        }
    }
    return {rss, peak};
}

// Decimal megabytes, to match the output size, which is also counted in units of 1000 * 1000
// bytes.
double mb(qint64 bytes) {
    return static_cast<double>(bytes) / 1e6;
}

} // namespace

// Times the events the viewer (the pane and what is in it) takes on the GUI thread: its
// slices, its timers, the editor's painting and layout.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    QObject* viewer = nullptr;
    qint64 viewerNanoseconds = 0;
    bool notify(QObject* receiver, QEvent* event) override {
        QElapsedTimer t;
        t.start();
        const int type = event->type();
        // Before the event: the receiver may go with it.
        const char* className = receiver ? receiver->metaObject()->className() : "(none)";
        bool ours = false;
        if (depth == 0 && viewer) {
            for (QObject* object = receiver; object; object = object->parent()) {
                ours = ours || object == viewer;
            }
        }
        ++depth;
        const bool result = QApplication::notify(receiver, event);
        --depth;
        if (ours) {
            viewerNanoseconds += t.nsecsElapsed();
        }
        if (qEnvironmentVariableIsSet("BENCH_SLOW_EVENTS") && t.elapsed() > 40) {
            std::fprintf(stderr, "slow event %d to %s: %lld ms\n", type, className, t.elapsed());
        }
        return result;
    }

private:
    int depth = 0;
};

// One run of the script, shown in the viewer or not; the script's output rate in MB/s.
double measure(TimingApplication& app, int argc, char** argv, bool withPane) {
    const qint64 megabytes = argc > 1 && argv[1][0] != '-' ? std::atoll(argv[1]) : 100;
    const qint64 bytes = megabytes * 1000 * 1000;

    QTemporaryDir home;
    qputenv("TMPDIR", home.path().toUtf8());
    ScriptExecutorManager executor;
    executor.setLogTailBytes(8 * 1024 * 1024); // the application's default
    const bool paced = app.arguments().contains(QStringLiteral("--paced"));
    const qsizetype yesAt = app.arguments().indexOf(QStringLiteral("--yes"));
    const int yesSeconds =
        yesAt > 0 && yesAt + 1 < app.arguments().size() ? app.arguments()[yesAt + 1].toInt() : 0;
    const QString line =
        QStringLiteral("'a line of output from the script, with some words 0123456789'");
    const qint64 chunk = 500 * 1000;
    auto script = Script::create(
        QStringLiteral("writer"),
        yesSeconds > 0 ? QStringLiteral("#!/bin/sh\nexec yes\n")
        : paced ? QStringLiteral("#!/bin/sh\ni=0\nwhile [ $i -lt %1 ]; do yes %2 | head -c %3; "
                                 "sleep 0.01; i=$((i + 1)); done\n")
                      .arg(bytes / chunk)
                      .arg(line)
                      .arg(chunk)
                : QStringLiteral("#!/bin/sh\nyes %1 | head -c %2\n").arg(line).arg(bytes),
        false);
    script->setKeepLog(true);

    const qint64 baseline = memory().first;
    const ExecutionResult result = executor.startExecution(script);
    if (!result) {
        std::printf("start failed: %s\n", qPrintable(result.error().description));
        return 0;
    }
    RunningScriptPtr running = result.runningScript();
    qint64 written = 0;
    QObject::connect(
        running.get(), &RunningScript::outputReceived,
        [&written](OutputStream, const QByteArray& bytes) { written += bytes.size(); });
    // Subscribers are called in order: the time from the first to the last is the pane's share
    // of each log update.
    QElapsedTimer paneClock;
    double paneWorst = 0, paneTotal = 0;
    int updates = 0;
    Subscription before = running->logs.subscribe([&](const QString&) { paneClock.start(); });
    std::unique_ptr<LogViewerViewController> pane;
    if (withPane) {
        pane = std::make_unique<LogViewerViewController>(running);
        if (app.arguments().contains(QStringLiteral("--whole"))) {
            pane->setMaximumShownLength(std::numeric_limits<qsizetype>::max() / 4);
        }
        pane->resize(900, 700);
        pane->show();
        if (!QTest::qWaitForWindowExposed(pane.get())) {
            std::printf("window not exposed\n");
        }
    }

    Subscription after = running->logs.subscribe([&](const QString&) {
        const double ms = static_cast<double>(paneClock.nsecsElapsed()) / 1e6;
        paneWorst = std::max(paneWorst, ms);
        paneTotal += ms;
        ++updates;
    });
    std::vector<double> lateness;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        lateness.push_back(std::max(0.0, static_cast<double>(now - last) / 1e6 - 10.0));
        last = now;
    });
    probe.start();
    qint64 peakDuring = 0;
    QTimer sampler;
    sampler.setInterval(50);
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { peakDuring = std::max(peakDuring, memory().first); });
    sampler.start();

    QElapsedTimer gapClock;
    gapClock.start();
    QElapsedTimer run;
    run.start();
    bool drained = false;
    qint64 writtenAtStop = -1;
    double secondsAtStop = 0;
    app.viewerNanoseconds = 0;
    app.viewer = pane.get();
    while (!drained) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (yesSeconds > 0 && running->isRunning() && run.elapsed() >= yesSeconds * 1000 &&
            writtenAtStop < 0) {
            writtenAtStop = written;
            secondsAtStop = static_cast<double>(run.nsecsElapsed()) / 1e9;
            executor.stop(running);
        }
        if (!running->isRunning() && running->hasEnded()) {
            running->whenOutputDrained([&] { drained = true; });
            while (!drained) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        }
    }
    // Let the last deliveries reach the editor.
    while (pane && pane->isAppendPending()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double seconds = static_cast<double>(run.nsecsElapsed()) / 1e9;
    probe.stop();
    sampler.stop();
    const auto [rss, peak] = memory();
    peakDuring = std::max(peakDuring, rss);

    std::sort(lateness.begin(), lateness.end());
    const auto at = [&](double q) {
        return lateness.empty() ? 0.0
                                : lateness[std::min(lateness.size() - 1,
                                                    static_cast<std::size_t>(q * lateness.size()))];
    };
    const qsizetype logLength = running->logs.value().size();
    std::printf("%s%s: %s in %.1f s; log %lld characters%s\n",
                withPane ? "with the log viewer" : "without a pane", paced ? ", paced" : "",
                yesSeconds > 0 ? "`yes` at full speed"
                               : qPrintable(QStringLiteral("%1 MB written").arg(megabytes)),
                seconds, static_cast<long long>(logLength),
                pane
                    ? qPrintable(QStringLiteral(", the viewer shows its last %1 characters")
                                     .arg(pane->codeEditorView()->document()->characterCount() - 1))
                    : "");
    std::printf("  event-loop stall (lateness of a 10 ms timer, %zu ticks): median %.2f ms, "
                "p95 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                lateness.size(), at(0.5), at(0.95), at(0.99),
                lateness.empty() ? 0.0 : lateness.back());
    std::printf("  memory: baseline %.0f MB, resident at the end %.0f MB, peak %.0f MB (process "
                "high-water mark %.0f MB); growth %.2f x the output\n",
                mb(baseline), mb(rss), mb(peakDuring), mb(peak),
                yesSeconds > 0 ? 0.0
                               : static_cast<double>(std::max(peakDuring, peak) - baseline) /
                                     static_cast<double>(bytes));
    std::printf("  the pane's share of the %d log updates: %.1f ms in all, worst %.2f ms\n",
                updates, paneTotal, paneWorst);
    const bool ok =
        !pane || running->logs.value().endsWith(pane->codeEditorView()->toPlainText().right(1000));
    std::printf("  the viewer's text ends like the log: %s\n", ok ? "yes" : "NO");
    app.viewer = nullptr;
    if (pane) {
        std::printf("  the GUI thread's time on the viewer: %.0f ms of %.2f s, %.1f %% (target <= "
                    "10 %%)\n",
                    static_cast<double>(app.viewerNanoseconds) / 1e6, seconds,
                    static_cast<double>(app.viewerNanoseconds) / 1e7 / seconds);
    }
    // `yes`: until it was stopped (what follows is the drain).
    const double rate =
        writtenAtStop >= 0 ? mb(writtenAtStop) / secondsAtStop : mb(written) / seconds;
    std::printf("  the script's output: %.0f MB in %.2f s (drained); %.0f MB/s while it ran\n",
                mb(written), seconds, rate);
    std::fflush(stdout);
    return rate;
}

void printLoad(const char* when) {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (file.open(QIODevice::ReadOnly)) {
        std::printf("load %s: %s", when, file.readAll().constData());
    }
}

int main(int argc, char** argv) {
    TimingApplication app(argc, argv);
    printLoad("at the start");
    // --no-pane: only without the viewer; otherwise without and with it in turn, each round.
    const bool onlyWithout = app.arguments().contains(QStringLiteral("--no-pane"));
    const qsizetype roundsAt = app.arguments().indexOf(QStringLiteral("--rounds"));
    const int rounds = roundsAt > 0 && roundsAt + 1 < app.arguments().size()
                           ? app.arguments()[roundsAt + 1].toInt()
                           : 3;
    std::vector<double> without, with;
    for (int round = 0; round < rounds; ++round) {
        // Which goes first changes every round.
        for (const bool pane : {round % 2 == 1, round % 2 == 0}) {
            if (pane && onlyWithout) {
                continue;
            }
            (pane ? with : without).push_back(measure(app, argc, argv, pane));
        }
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    std::printf("\nthe script's output rate (median of %d, alternating): without the viewer %.0f "
                "MB/s, with it %.0f MB/s; with / without %.2f (target >= 0.80)\n",
                rounds, median(without), median(with),
                median(without) > 0 ? median(with) / median(without) : 0.0);
    printLoad("at the end");
    return 0;
}
