// The main window under a window manager with a script whose options queue its starts: the
// running entry shows the waiting starts ("2 queued"), its context menu clears them, a start
// from the window that cannot be made gets its failed row (and no notice), and one that gets no
// row is told in the window's notice bar. The window is photographed (import) into the build
// folder.
#include "HVOutlineView.h"
#include "MainWindow.h"
#include "MainWindowContoller.h"
#include "MainWindowTestEnvironment.h"
#include "RunningScript.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"
#include "ScriptsManager.h"
#include "SidebarModel.h"
#include "SidebarViewController.h"
#include "StartFailureNotice.h"
#include "WindowNotices.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QtTest>

namespace {

void photograph(QWidget* window, const QString& name) {
    QTest::qWait(150); // the last paint
    const QRect frame = window->frameGeometry();
    const QString out = QStringLiteral(SCREENSHOT_DIR) + "/" + name;
    QCOMPARE(QProcess::execute("import", {"-window", "root", "-crop",
                                          QStringLiteral("%1x%2+%3+%4")
                                              .arg(frame.width())
                                              .arg(frame.height())
                                              .arg(frame.x())
                                              .arg(frame.y()),
                                          "+repage", out}),
             0);
    qInfo() << "screenshot written to" << out;
}

} // namespace

class TestRunQueueX11 : public QObject {
    Q_OBJECT

private slots:
    void queuedStartsShowWithTheRunningEntry() {
        MainWindowTestEnvironment environment;
        ScriptsManager store;
        ScriptOptionsStore options(environment.path("ScriptOptions.json"));
        ScriptExecutorManager executor;
        executor.setOptionsStore(&options);
        const QString go = environment.path("go");
        const ScriptPtr nightly = Script::create(
            "Nightly Report",
            QStringLiteral("#!/bin/sh\necho started\nwhile [ ! -e '%1' ]; do sleep 0.05; done\n")
                .arg(go),
            false);
        const ScriptPtr broken = Script::create("Sync Photos", "#!/bin/sh\necho hi\n", false);
        store.scripts.modify([&](ScriptList& list) { list << nightly << broken; });
        ScriptOptions queued;
        queued.id = nightly->id();
        queued.policy = ScriptOptions::Policy::queue;
        options.setOptions(queued);
        ScriptOptions missingFolder;
        missingFolder.id = broken->id();
        missingFolder.workingFolder = environment.path("Photos/not there");
        options.setOptions(missingFolder);

        QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
        MainWindowContoller controller(store, executor);
        MainWindow* window = controller.window();
        window->resize(820, 480);
        window->move(40, 40);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        const RunningScriptPtr running =
            executor.start(StartRequest{nightly, RunOrigin::window, {}, {}, {}}).runningScript();
        QVERIFY(running);
        QVERIFY(executor.start(StartRequest{nightly, RunOrigin::window, {}, {}, {}}).isDeferred());
        QVERIFY(executor.start(StartRequest{nightly, RunOrigin::window, {}, {}, {}}).isDeferred());
        QTRY_VERIFY(running->logs.value().contains("started"));

        SidebarViewController* sidebar = controller.sidebar();
        sidebar->sourceListView()->expandAll();
        sidebar->select(running.get());
        QModelIndex row = sidebar->sourceListView()->currentIndex();
        // The section's index stays valid while its rows are rebuilt; the rows' do not.
        const QModelIndex section = row.parent();
        QCOMPARE(row.data(Qt::DisplayRole).toString(), QStringLiteral("Nightly Report"));
        QCOMPARE(row.data(Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("Running, 2 queued"));
        QVERIFY(
            row.data(Qt::ToolTipRole).toString().endsWith("\n2 more starts wait for it to end"));
        // The row under it: dimmer, not selectable.
        QModelIndex queueRow = row.sibling(row.row() + 1, 0);
        QCOMPARE(queueRow.data(Qt::DisplayRole).toString(),
                 QStringLiteral("\u21B3 2 starts queued"));
        QVERIFY(!(queueRow.flags() & Qt::ItemIsSelectable));
        QCOMPARE(sidebar->model()->rowCount(section), 2);

        // A start from the window that cannot be made: its failed row says why, and the notice
        // bar does not say it again.
        controller.run(broken.get());
        QVERIFY(WindowNotices::shared().notices.value().isEmpty());
        QVERIFY(executor.runningScripts.value().size() == 1);
        QCOMPARE(executor.failedStarts.value().size(), 1);
        QCOMPARE(sidebar->model()->rowCount(section), 3);
        const QModelIndex failedRow = sidebar->model()->index(2, 0, section);
        QCOMPARE(failedRow.data(Qt::DisplayRole).toString(), QStringLiteral("Sync Photos"));
        QVERIFY2(failedRow.data(Qt::AccessibleDescriptionRole)
                     .toString()
                     .contains("not there\u201D does not exist"),
                 qPrintable(failedRow.data(Qt::AccessibleDescriptionRole).toString()));
        // Its menu removes it; it has no queue to clear.
        const std::unique_ptr<QMenu> failedMenu = sidebar->menu(failedRow);
        QVERIFY(failedMenu);
        QCOMPARE(failedMenu->actions().size(), 1);
        QCOMPARE(failedMenu->actions().first()->text(), QStringLiteral("Remove"));
        // The rows above it were rebuilt with it.
        row = sidebar->model()->index(0, 0, section);
        queueRow = sidebar->model()->index(1, 0, section);
        QCOMPARE(row.data(Qt::DisplayRole).toString(), QStringLiteral("Nightly Report"));

        // The entry's context menu offers it too.
        const std::unique_ptr<QMenu> entryMenu = sidebar->menu(row);
        QVERIFY(entryMenu);
        QCOMPARE(entryMenu->actions().first()->text(), QStringLiteral("Clear queue (2 waiting)"));
        // The queue row's, open as a right click opens it.
        std::unique_ptr<QMenu> menu = sidebar->menu(queueRow);
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QAction* clear = menu->actions().first();
        QCOMPARE(clear->text(), QStringLiteral("Clear queue"));
        const QRect rect = sidebar->sourceListView()->visualRect(queueRow);
        menu->popup(sidebar->sourceListView()->viewport()->mapToGlobal(
            QPoint(rect.left() + 150, rect.center().y())));
        QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
        photograph(window, "run-queue.png");
        menu->hide();

        // One start less: the row follows.
        const ExecutionResult later =
            executor.start(StartRequest{nightly, RunOrigin::window, {}, {}, {}});
        QVERIFY(executor.cancelDeferredStart(later.deferredRunId()));
        QCOMPARE(sidebar->model()->rowCount(section), 3);
        clear->trigger();
        QCOMPARE(executor.deferredStarts(nightly->id()), 0);
        QCOMPARE(sidebar->model()->rowCount(section), 2);
        const QModelIndex entry = sidebar->model()->index(0, 0, section);
        QCOMPARE(entry.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Running"));
        QVERIFY(!sidebar->menu(entry)->actions().first()->text().startsWith("Clear queue"));

        QFile(go).open(QIODevice::WriteOnly);
        QTRY_VERIFY_WITH_TIMEOUT(running->hasEnded(), 20000);
        // Nothing was left to begin.
        QTest::qWait(300); // proving that no start follows
        QVERIFY(executor.runningScripts.value().size() <= 1);
        for (const RunningScriptPtr& entry : executor.runningScripts.value()) {
            QCOMPARE(entry, running);
        }
    }

    // A start from the window that fails without a row beside the runs is told in the notice
    // bar instead: options that cannot be read, a start that the options ignore while it runs.
    void windowStartWithoutRowIsToldInTheBar_data() {
        QTest::addColumn<bool>("unreadableOptions");
        QTest::addColumn<QString>("told");
        QTest::newRow("ignored while it runs") << false << "this start was ignored";
        QTest::newRow("options unreadable") << true << "run options could not be read";
    }
    void windowStartWithoutRowIsToldInTheBar() {
        QFETCH(bool, unreadableOptions);
        QFETCH(QString, told);
        MainWindowTestEnvironment environment;
        WindowNotices::shared().dismiss(QString::fromLatin1(StartFailureNotice::key));
        ScriptsManager store;
        const QString optionsFile = environment.path("ScriptOptions.json");
        if (unreadableOptions) {
            QFile damaged(optionsFile);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write("[{\"id\": \"x\", \"timeLimit\": -5}]");
        }
        ScriptOptionsStore options(optionsFile);
        QCOMPARE(options.optionsKnown(), !unreadableOptions);
        ScriptExecutorManager executor;
        executor.setOptionsStore(&options);
        const ScriptPtr sleeper =
            Script::create("Backup Mail", "#!/bin/sh\nexec sleep 30\n", false);
        store.scripts.modify([&](ScriptList& list) { list << sleeper; });
        RunningScriptPtr running;
        if (!unreadableOptions) {
            ScriptOptions ignoring;
            ignoring.id = sleeper->id();
            ignoring.policy = ScriptOptions::Policy::ignoreNew;
            options.setOptions(ignoring);
            running = executor.start(StartRequest{sleeper, RunOrigin::window, {}, {}, {}})
                          .runningScript();
            QVERIFY(running);
        }

        MainWindowContoller controller(store, executor);
        controller.run(sleeper.get());
        const QList<WindowNotice> notices = WindowNotices::shared().notices.value();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().key, QString::fromLatin1(StartFailureNotice::key));
        QVERIFY2(notices.first().text.startsWith("\u201CBackup Mail\u201D was not started: ") &&
                     notices.first().text.contains(told),
                 qPrintable(notices.first().text));
        QVERIFY(executor.failedStarts.value().isEmpty());
        QCOMPARE(executor.runningScripts.value().size(), unreadableOptions ? 0 : 1);
        WindowNotices::shared().dismiss(QString::fromLatin1(StartFailureNotice::key));
        if (running) {
            executor.stop(running);
            QTRY_VERIFY_WITH_TIMEOUT(running->hasEnded(), 20000);
        }
    }
};

QTEST_MAIN(TestRunQueueX11)
#include "tst_runqueue_x11.moc"
