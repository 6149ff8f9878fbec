// Resident memory over time while kept runs of `yes` write at full speed, with the log viewer
// showing the first of them (as when the user watches it in the main window).
//
// Usage: bench_run_memory [--seconds S] [--runs N] [--no-pane] [--cap-mb M]
//                         (QT_QPA_PLATFORM=offscreen works)
// --cap-mb: ends the measurement early once the process holds this much (default 4000), so
// that a build without a bound cannot exhaust the machine.

#include "../ProcessMemory.h"
#include "LogViewerViewController.h"
#include "RunningScript.h"
#include "Script.h"
#include "ScriptExecutorManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The value is the element right after the first exact match of the name, so "--runs 4" gives "4",
// while "--runs=4", or a name standing last, gives the fallback.
QString option(const QStringList& arguments, const QString& name, const QString& fallback) {
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
}

} // namespace

// Starts the runs, then drives the event loop by hand on this thread and takes a memory sample
// about once a second until the time is up or the cap is passed.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int seconds =
        option(arguments, QStringLiteral("--seconds"), QStringLiteral("60")).toInt();
    // At least one run is needed: running.front() is used below and the last figure is divided by
    // the count. Text that is no number converts to 0 and so becomes 1.
    const int runs = std::max(1, option(arguments, QStringLiteral("--runs"), "1").toInt());
    const double cap = option(arguments, QStringLiteral("--cap-mb"), "4000").toDouble();
    const bool withPane = !arguments.contains(QStringLiteral("--no-pane"));

    QTemporaryDir home;
    // Set before the executor is created, so that whatever looks the runtime directory up from
    // here on finds the temporary one. `home` is declared first and therefore outlives the
    // executor.
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    ScriptExecutorManager executor;
    executor.setLogTailBytes(8 * 1024 * 1024); // the application's default
    auto script =
        Script::create(QStringLiteral("yes"), QStringLiteral("#!/bin/sh\nexec yes\n"), false);
    script->setKeepLog(true);

    // Taken before the runs and the pane exist, so the memory of both counts as growth in the
    // summary.
    const double baseline = residentMegabytes();
    std::vector<RunningScriptPtr> running;
    for (int i = 0; i < runs; ++i) {
        const ExecutionResult result = executor.startExecution(script);
        if (!result) {
            std::printf("start failed: %s\n", qPrintable(result.error().description));
            return 1;
        }
        running.push_back(result.runningScript());
    }
    std::unique_ptr<LogViewerViewController> pane;
    if (withPane) {
        pane = std::make_unique<LogViewerViewController>(running.front());
        pane->resize(900, 700);
        pane->show();
        if (!QTest::qWaitForWindowExposed(pane.get())) {
            std::printf("window not exposed\n");
        }
    }
    std::printf("%d kept run(s) of `yes` for %d s, %s; baseline %.0f MB resident\n", runs, seconds,
                withPane ? "the log viewer showing the first" : "no pane", baseline);
    std::printf("  time    resident   log in memory (first run)   output so far (first run)\n");

    std::vector<double> samples;
    QElapsedTimer clock;
    clock.start();
    int nextSample = 1;
    bool capped = false;
    while (clock.elapsed() < qint64(seconds) * 1000) {
        // Returns as soon as no event is pending, or after about 20 ms under a steady stream of
        // them, so the clock below is checked often even while output pours in.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A sample that falls due during a long pass is taken late but keeps its own number;
        // overdue ones follow in the next passes.
        if (clock.elapsed() >= qint64(nextSample) * 1000) {
            const double rss = residentMegabytes();
            samples.push_back(rss);
            // Prints seconds 1, 2, 3, 5, 10, 15 and so on, and also the sample that passes the
            // cap.
            if (nextSample % 5 == 0 || nextSample <= 3 || rss > cap) {
                const RunningScriptPtr& first = running.front();
                const qint64 output =
                    first->bytesBefore(first->droppedLength() + first->logs.value().size());
                // Two bytes are counted per unit of size, as in UTF-16 text: a size of 4,000,000
                // prints as 8.0 MB.
                std::printf("  %3d s  %7.0f MB  %9.1f MB  %22.0f MB\n", nextSample, rss,
                            static_cast<double>(first->logs.value().size()) * 2 / 1e6,
                            static_cast<double>(output) / 1e6);
                // Output to a pipe or file is buffered in blocks; flushing shows each row at once
                // and keeps it if the process is killed.
                std::fflush(stdout);
            }
            ++nextSample;
            if (rss > cap) {
                capped = true;
                break;
            }
        }
    }
    for (const auto& run : running) {
        executor.stop(run);
    }
    // Without samples, as with "--seconds 0", max_element would answer the end iterator, which
    // must not be dereferenced.
    const double peak = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
    // Steady state: the second half of the samples.
    std::vector<double> steady(samples.begin() + static_cast<long>(samples.size() / 2),
                               samples.end());
    const double steadyMax = steady.empty() ? 0 : *std::max_element(steady.begin(), steady.end());
    // With a baseline of 100 MB, a steady maximum of 180 MB and 4 runs, the last figure is 20.0
    // MB.
    std::printf("  peak %.0f MB resident%s; steady state (second half) at most %.0f MB, "
                "%.1f MB per run above the baseline\n",
                peak, capped ? " (stopped at the cap)" : "", steadyMax,
                (steadyMax - baseline) / runs);
    return 0;
}
