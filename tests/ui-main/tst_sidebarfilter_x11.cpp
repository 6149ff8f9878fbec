// The sidebar's filter field on a real X server, under a window manager, with real key presses
// (xdotool): Ctrl+F goes to it, typing narrows the Scripts section and closes the sections
// without a match, typing in the outline goes to the field, Escape clears it.
#include "HVOutlineView.h"
#include "MainWindow.h"
#include "MainWindowContoller.h"
#include "MainWindowTestEnvironment.h"
#include "ScriptExecutorManager.h"
#include "ScriptsManager.h"
#include "SidebarHeaderNode.h"
#include "SidebarModel.h"
#include "SidebarNode.h"
#include "SidebarViewController.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

namespace {

bool xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

QStringList rows(SidebarViewController* sidebar) {
    QStringList names;
    for (int i = 0; i < sidebar->scriptsNode()->childCount(); ++i) {
        names << sidebar->scriptsNode()->child(i)->name;
    }
    return names;
}

} // namespace

class TestSidebarFilterX11 : public QObject {
    Q_OBJECT

private slots:
    void filterByKeyboard() {
        MainWindowTestEnvironment env;
        ScriptsManager store;
        ScriptExecutorManager executor;
        ScriptList scripts;
        for (const char* name : {"Backup home", "Build docs", "Weather report", "backup-db"}) {
            scripts.append(Script::create(name, "#!/bin/sh\n", false));
        }
        scripts.last()->setCategory("Maintenance");
        store.scripts.set(scripts);
        MainWindowContoller controller(store, executor);
        MainWindow* window = controller.window();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        SidebarViewController* sidebar = controller.sidebar();
        QVERIFY(sidebar);
        const QStringList all{"Backup home", "Build docs", "Weather report", "backup-db"};
        QCOMPARE(rows(sidebar), all);

        QVERIFY(xdotool({"key", "ctrl+f"}));
        QTRY_VERIFY(sidebar->filterField()->hasFocus());
        QVERIFY(xdotool({"type", "--delay", "20", "backup"}));
        QTRY_COMPARE(rows(sidebar), (QStringList{"Backup home", "backup-db"}));
        // Fuzzy, and by category.
        QVERIFY(xdotool({"key", "ctrl+a", "BackSpace"}));
        QVERIFY(xdotool({"type", "--delay", "20", "maint"}));
        QTRY_COMPARE(rows(sidebar), QStringList{"backup-db"});
        QVERIFY(xdotool({"key", "Escape"}));
        QTRY_COMPARE(rows(sidebar), all);
        QVERIFY(sidebar->filterField()->text().isEmpty());
        QTRY_VERIFY(sidebar->sourceListView()->hasFocus());

        // Typing while the outline has the focus goes to the field.
        QVERIFY(xdotool({"type", "--delay", "20", "wr"}));
        QTRY_COMPARE(sidebar->filterField()->text(), QString("wr"));
        QTRY_COMPARE(rows(sidebar), QStringList{"Weather report"});
        // A change of the library while filtered keeps the filter.
        store.scripts.modify([](ScriptList& list) {
            list.append(Script::create("Write report", "#!/bin/sh\n", false));
        });
        QCOMPARE(rows(sidebar), (QStringList{"Weather report", "Write report"}));
        QVERIFY(xdotool({"key", "Escape"}));
        QTRY_COMPARE(rows(sidebar).size(), 5);
    }

    // A section without a match is closed while the filter has text; clearing it opens and
    // closes the sections as the user had left them.
    void sectionsWithoutMatchAreClosed() {
        MainWindowTestEnvironment env;
        ScriptsManager store;
        ScriptExecutorManager executor;
        ScriptList scripts;
        for (const char* name : {"Backup home", "Weather report"}) {
            scripts.append(Script::create(name, "#!/bin/sh\necho done\n", false));
        }
        scripts.last()->setKeepLog(true);
        store.scripts.set(scripts);
        MainWindowContoller controller(store, executor);
        MainWindow* window = controller.window();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        SidebarViewController* sidebar = controller.sidebar();
        HVOutlineView* outline = sidebar->sourceListView();
        const auto open = [&](SidebarNode* section) {
            return outline->isExpanded(sidebar->model()->index(section));
        };
        const RunningScriptPtr run = executor.startExecution(scripts.last()).runningScript();
        QVERIFY(run);
        QTRY_VERIFY(run->hasEnded());
        QCOMPARE(sidebar->runningScriptsNode()->childCount(), 1);
        QVERIFY(open(sidebar->runningScriptsNode()));
        QVERIFY(open(sidebar->scriptsNode()));
        // The user closes Running Scripts.
        outline->setExpanded(sidebar->model()->index(sidebar->runningScriptsNode()), false);

        QVERIFY(xdotool({"key", "ctrl+f"}));
        QTRY_VERIFY(sidebar->filterField()->hasFocus());
        QVERIFY(xdotool({"type", "--delay", "20", "wr"}));
        // The run of "Weather report" matches: its section opens.
        QTRY_COMPARE(rows(sidebar), QStringList{"Weather report"});
        QVERIFY(open(sidebar->runningScriptsNode()));
        QVERIFY(open(sidebar->scriptsNode()));
        QVERIFY(xdotool({"key", "ctrl+a", "BackSpace"}));
        QVERIFY(xdotool({"type", "--delay", "20", "backup"}));
        QTRY_COMPARE(rows(sidebar), QStringList{"Backup home"});
        QVERIFY(!open(sidebar->runningScriptsNode()));
        QVERIFY(open(sidebar->scriptsNode()));
        QVERIFY(xdotool({"type", "--delay", "20", "qqq"}));
        QTRY_VERIFY(rows(sidebar).isEmpty());
        QVERIFY(!open(sidebar->runningScriptsNode()));
        QVERIFY(!open(sidebar->scriptsNode()));

        QVERIFY(xdotool({"key", "Escape"}));
        QTRY_COMPARE(rows(sidebar).size(), 2);
        QVERIFY(!open(sidebar->runningScriptsNode()));
        QVERIFY(open(sidebar->scriptsNode()));
        executor.remove(run);
    }
};

QTEST_MAIN(TestSidebarFilterX11)
#include "tst_sidebarfilter_x11.moc"
