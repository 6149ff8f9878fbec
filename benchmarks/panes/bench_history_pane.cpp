// Opening a recorded run's pane on a record of about 10 MiB (the per-run limit), both streams
// interleaved: the time until its output is shown, and the longest the window's thread is kept
// from its events meanwhile (the gaps of a 1 ms timer).
#include "HistoryLogViewController.h"
#include "RunHistory.h"
#include "ScriptExecutorManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    RunHistory history(RunHistoryStore::Limits{}, dir.path() + "/runs");
    ScriptExecutorManager executor;
    // Attached before the script starts, so that the history sees the run from its beginning.
    history.attach(executor);
    // About 10 MB: 1.1 million lines, one in fifty on standard error.
    const ScriptPtr script =
        Script::create("Big",
                       "#!/bin/sh\nseq 1 1100000 | awk '{ if ($1 % 50 == 0) print \"error \" $1 > "
                       "\"/dev/stderr\"; else print \"line \" $1 }'\n",
                       false);
    const ExecutionResult result = executor.startExecution(script);
    if (!result) {
        std::printf("start failed\n");
        return 1;
    }
    const RunningScriptPtr running = result.runningScript();
    QEventLoop wait;
    QObject::connect(running.get(), &RunningScript::ended, &wait, &QEventLoop::quit);
    // A run that ended before the connection was made will not emit the signal again, and the loop
    // would then wait forever; hence the check first.
    if (!running->hasEnded()) {
        wait.exec();
    }
    // The end of the run does not mean its record is complete: the lookup below goes through a
    // second store on the same folder, so pending writes must be finished first.
    history.waitUntilWritten();
    const std::optional<RunSummary> summary = RunHistoryStore(history.folder()).find(running->id());
    if (!summary) {
        std::printf("not recorded\n");
        return 1;
    }
    std::printf("record: %.1f MB of output, %lld bytes left out\n", summary->outputBytes / 1e6,
                static_cast<long long>(summary->omittedBytes));
    std::vector<double> shown;
    std::vector<double> stalls;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        QElapsedTimer tick;
        double longest = 0;
        QTimer ticker;
        ticker.setInterval(1);
        // Each tick records the time since the previous one, so an undisturbed gap reads about 1
        // ms, not 0; a turn that blocks for 40 ms shows up as a gap of at least 40 ms.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, tick.nsecsElapsed() / 1e6);
            tick.restart();
        });
        clock.start();
        // Started before the pane is constructed, so that blocking work in the constructor and in
        // show() counts towards the first gap.
        tick.start();
        ticker.start();
        auto* pane = new HistoryLogViewController(std::make_shared<HistoryRun>(*summary), &history,
                                                  nullptr, &executor);
        pane->resize(900, 600);
        pane->show();
        QEventLoop loaded;
        QObject::connect(pane, &HistoryLogViewController::loadFinished, &loaded, &QEventLoop::quit);
        if (!pane->isLoaded()) {
            loaded.exec();
        }
        QCoreApplication::processEvents(); // the first paint of the text
        const double total = clock.nsecsElapsed() / 1e6;
        // The stretch since the last tick has not been reported by the timer, so it is added by
        // hand; a long first paint could otherwise be missed.
        longest = std::max(longest, tick.nsecsElapsed() / 1e6);
        ticker.stop();
        shown.push_back(total);
        stalls.push_back(longest);
        // Deleted after both figures are taken, so teardown is not measured and the next round
        // builds a new pane.
        delete pane;
    }
    std::sort(shown.begin(), shown.end());
    std::sort(stalls.begin(), stalls.end());
    // Index 2 is the middle of five sorted values, so it must change along with the number of
    // rounds.
    std::printf("pane opened to output shown: median %.1f ms (of 5)\n", shown[2]);
    std::printf("longest stall of the window's thread: median %.1f ms, worst %.1f ms\n", stalls[2],
                stalls.back());
    return 0;
}
