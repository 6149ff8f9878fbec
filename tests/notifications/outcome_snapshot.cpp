// Shows the main window with three finished runs and one that goes on, the failed one
// selected, and photographs the screen with ImageMagick's `import` (for looking at the outcome
// label and the sidebar's run icons, and for the documentation's picture).
//
// Usage (under tests/support/with-xvfb.sh --wm): outcome_snapshot OUTPUT.png
#include "../ui-main/MainWindowTestEnvironment.h"
#include "MainWindowContoller.h"
#include "ScriptExecutorManager.h"
#include "ScriptsManager.h"
#include "SidebarViewController.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>
#include <cstdio>

// The exit status tells a calling script what happened: 2 for a missing argument, 1 when the runs
// or the window do not get ready in time, otherwise what `import` returned.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: outcome_snapshot OUTPUT.png\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    MainWindowTestEnvironment environment;
    ScriptsManager store;
    ScriptExecutorManager executor;
    // The order matters: the code below picks runs by index. 0 exits with 11 and is the one
    // selected, 1 ends normally, 2 sleeps on, and 3 ends itself with SIGTERM.
    const ScriptList scripts{
        Script::create("Nightly backup",
                       "#!/bin/sh\necho \"Copying ~/Documents to /mnt/backup\"\n"
                       "echo \"sending incremental file list\"\n"
                       "echo \"rsync: [receiver] mkdir \\\"/mnt/backup/Documents\\\" failed: "
                       "Read-only file system (30)\" >&2\n"
                       "echo \"rsync error: error in file IO (code 11)\" >&2\nexit 11\n",
                       false),
        Script::create("Build docs", "#!/bin/sh\necho \"Generating 42 pages\"\necho done\n", false),
        Script::create("Watch logs", "#!/bin/sh\necho watching\nexec sleep 60\n", false),
        Script::create("Flaky test", "#!/bin/sh\necho start\nkill -TERM $$\n", false),
    };
    for (const ScriptPtr& s : scripts) {
        s->setKeepLog(true);
    }
    store.scripts.set(scripts);

    MainWindowContoller controller(store, executor);
    RunningScriptList runs;
    for (const ScriptPtr& s : scripts) {
        runs << executor.startExecution(s).runningScript();
    }
    if (!QTest::qWaitFor(
            [&] {
                // Run 2 sleeps for 60 seconds, longer than the 10 second limit, so its first
                // output is awaited instead of its end.
                return runs[0]->hasEnded() && runs[1]->hasEnded() && runs[3]->hasEnded() &&
                       runs[2]->logs.value().contains("watching");
            },
            10000)) {
        std::fprintf(stderr, "the runs did not end\n");
        return 1;
    }
    QWidget* window = controller.window();
    window->resize(860, 520);
    window->move(0, 0);
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        return 1;
    }
    controller.sidebar()->select(runs[0].get());
    // Gives the selection time to be painted; `import` photographs whatever is on the screen at
    // that moment.
    QTest::qWait(500);
    // The crop starts where the window was moved to and is 26 pixels taller than the 520 it was
    // resized to.
    const int rc = QProcess::execute("import", {"-window", "root", "-crop", "860x546+0+0", output});
    // Ends the sleeping run once the picture is taken, as nothing else here stops it.
    executor.stop(runs[2]);
    return rc;
}
