/*
 * Drives a MainWindowContoller over a script store and executor that really save files and start
 * processes, and checks what a user would see: toolbar states, the sidebar, the content pane,
 * dialogs, file contents and log records. Qt Test calls init and cleanup around each test function
 * and each data row, so the environment, the two managers and the controller are new each time. A
 * test usually adds records to the store, selects one in the sidebar, triggers a toolbar or menu
 * action and compares the results. Results that come with the event loop, such as the end of a
 * process, layout or focus, are awaited with the QTRY macros, while results expected at once are
 * compared directly.
 */
#include "AppHotKeyManager.h"
#include "CapturingLogger.h"
#include "ContentPaneFactory.h"
#include "EditScriptViewController.h"
#include "HVCodeEditorTextView.h"
#include "HVOutlineView.h"
#include "LogViewerViewController.h"
#include "MainWindow.h"
#include "MainWindowContoller.h"
#include "MainWindowTestEnvironment.h"
#include "NotificationCenter.h"
#include "RunDuration.h"
#include "RunOptionsSection.h"
#include "RunOutcome.h"
#include "RunStateIcon.h"
#include "SaveLocationPanel.h"
#include "ScopedUmask.h"
#include "ScriptExecutorInjectionProtocol.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"
#include "ScriptsManager.h"
#include "ScriptsManagerInjectionProtocol.h"
#include "SidebarHeaderNode.h"
#include "SidebarModel.h"
#include "SidebarViewController.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

// Counts the "SelectionChanged" posts while it lives.
class SelectionPosts {
public:
    // The callback captures this, so the recorder has to stay where it was made and must remove
    // its observer before it goes. Posts are kept in their order, and a post without an object is
    // recorded as a null pointer, which is how a cleared selection shows up in the list.
    SelectionPosts() {
        token = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("SelectionChanged"),
            [this](const Notification& n) { objects.append(n.object.data()); });
    }
    ~SelectionPosts() { NotificationCenter::defaultCenter().removeObserver(token); }
    QList<QObject*> objects;

private:
    // Names the registration made in the constructor; the destructor hands it back to remove
    // exactly that observer.
    NotificationToken token;
};

// A plain widget that takes both managers as any adopter of the two protocols would. It does not
// own them: it keeps the raw pointers in public fields so that managersReachAdopters can read what
// the controller handed on.
class Adopter : public QWidget,
                public ScriptsManagerInjectionProtocol,
                public ScriptExecutorInjectionProtocol {
public:
    using QWidget::QWidget;
    ScriptsManager* scriptsManager() const override { return store; }
    void setScriptsManager(ScriptsManager* value) override { store = value; }
    ScriptExecutorManager* scriptExecutor() const override { return executor; }
    void setScriptExecutor(ScriptExecutorManager* value) override { executor = value; }
    ScriptsManager* store = nullptr;
    ScriptExecutorManager* executor = nullptr;
};

// Returns the permission bits with the file type masked off, so a regular file with st_mode
// 0100644 gives 0644. A file that cannot be examined gives 0, which a caller cannot tell from a
// file without any permission.
mode_t modeOf(const QString& path) {
    // The word struct is needed because a function has the same name, stat; the braces set the
    // fields to zero.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

// Qt Test runs each private slot declared here as a test, apart from init, cleanup and the slots
// ending in _data, which supply the rows for the test of the same name. The helpers below are not
// slots, so they are not run as tests.
class TestMainWindowController : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowThatOwnsItsController();
    void toolbarLayout();
    void toolbarEnabling_data();
    void toolbarEnabling();
    void stopTurnsOffWhenTheProcessEnds();
    void ignoredStopIsForcedFromTheToolbar_data();
    void ignoredStopIsForcedFromTheToolbar();
    void runningStateFromAnotherThreadRevalidatesOnTheMainThread();
    void selectionShowsPanes();
    void managersReachAdopters();
    void deleteKeyDeletesScriptBindingAndFileEntries();
    void deleteKeyWithoutSelectionOrInTextField();
    void deleteRunningScriptFromMenu();
    void addSelectsNewScriptWithEditorFocused();
    void duplicateAppendsAndSelects();
    void runOptionsFollowDuplicateAndDelete();
    void badEnvironmentLineKeptAcrossSelection();
    void filterClearedRestoresTheSelection();
    void contextMenuActionsReachController();
    void pinTwiceReturnsToNormal();
    void pinnedFromElsewhere();
    void saveTo_data();
    void saveTo();
    void saveToFailureIsPresented();
    void saveDialogCarriesTheAccessory();
    void sidebarToggle();
    void frameAndSidebarWidthKeptAcrossStarts();
    void keysOfTheToolbarItems();
    void startFailureIsLogged();
    void failedStartIsShownBesideTheRuns_data();
    void failedStartIsShownBesideTheRuns();

private:
    ScriptPtr addScript(const QString& name, const QString& content, bool keepLog = false);
    RunningScriptPtr start(const ScriptPtr& script);
    QAction* item(const char* identifier) const {
        return controller->toolbarItem(QLatin1String(identifier));
    }
    void showWindow();

    // The order of these members matters. The controller is built on references to the store and
    // the executor, and members are destroyed in reverse, so it goes before them and the
    // environment goes last. The cleanup method keeps to the same order explicitly.
    std::unique_ptr<MainWindowTestEnvironment> env;
    std::unique_ptr<ScriptsManager> store;
    std::unique_ptr<ScriptExecutorManager> executor;
    std::unique_ptr<MainWindowContoller> controller;
};

// The environment is made before the managers, because it provides the place of the files they
// write. The error presenter set here turns an unexpected error into a test failure; QFAIL leaves
// just the lambda, so the test function itself runs on after it.
void TestMainWindowController::init() {
    env = std::make_unique<MainWindowTestEnvironment>();
    store = std::make_unique<ScriptsManager>();
    executor = std::make_unique<ScriptExecutorManager>();
    controller = std::make_unique<MainWindowContoller>(*store, *executor);
    // Never a blocking dialog in a test.
    controller->setErrorPresenter([](const AppError& e) { QFAIL(qPrintable(e.description)); });
    // An empty optional is what a chooser returns for a cancelled dialog, so a save in a test that
    // sets no chooser of its own ends there.
    controller->setSaveLocationChooser([](QWidget*) { return std::nullopt; });
}

// Runs after a failed test as well, so processes such as "sleep 20" are stopped here rather than
// left behind. The controller is then released while the store and executor it refers to still
// exist.
void TestMainWindowController::cleanup() {
    for (const RunningScriptPtr& running : executor->runningScripts.value()) {
        executor->stop(running);
    }
    controller.reset();
    // Objects released with deleteLater die when their deferred delete event is delivered, and no
    // event loop is running here to do that. The null receiver takes these events for every
    // object, so the widgets are gone before the managers are.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    executor.reset();
    store.reset();
    env.reset();
}

// Appends the record to the store without asking for a save, so a test that reads the library file
// calls saveScripts and flushSaves itself. Records keep the order in which they were added, which
// the tests rely on when they use at(1) or last().
ScriptPtr TestMainWindowController::addScript(const QString& name, const QString& content,
                                              bool keepLog) {
    ScriptPtr record = Script::create(name, content, false);
    record->setKeepLog(keepLog);
    store->scripts.modify([&](ScriptList& list) { list.append(record); });
    return record;
}

// Starts the script directly through the executor, without the toolbar. A failure is printed with
// its reason and the callers check the returned pointer with QVERIFY; that macro cannot be used in
// here, because it returns without a value.
RunningScriptPtr TestMainWindowController::start(const ScriptPtr& script) {
    const ExecutionResult result = executor->startExecution(script);
    if (!result) {
        qWarning() << result.error().description << result.error().failureReason;
    }
    return result.runningScript();
}

// The window must be active, not just visible, for the tests that follow: without an active window
// no widget has the keyboard focus, and shortcuts are not delivered. When the check fails it
// leaves this helper only, so the caller continues although the test already counts as failed.
void TestMainWindowController::showWindow() {
    controller->window()->show();
    controller->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(controller->window()));
}

// Here the caller holds nothing but the window, and the controller has to live and die with it.
// The number of observers is compared with the number before, not with zero, because the
// controller made by init has its own observers registered throughout.
void TestMainWindowController::windowThatOwnsItsController() {
    const ScriptPtr script = addScript("Owned", "#!/bin/sh\n");
    const std::size_t observersBefore = NotificationCenter::defaultCenter().observerCount();
    std::unique_ptr<QWidget> window = MainWindowContoller::makeMainWindow(*store, *executor);
    // A QPointer turns null when its object is destroyed, which is how the end of the controller
    // is seen further down without touching freed memory.
    QPointer<MainWindowContoller> owned = MainWindowContoller::of(window.get());
    QVERIFY(owned);
    QCOMPARE(owned->window(), window.get());
    QCOMPARE(owned->scriptsManager(), store.get());
    owned->sidebar()->select(script.get());
    QCOMPARE(owned->selectedObject().get(), script.get());
    QVERIFY(!MainWindowContoller::of(nullptr));
    // The toolbar lies inside a window that has a controller but is not that window itself, so the
    // lookup has to answer null for it as it does for a null widget.
    QVERIFY(!MainWindowContoller::of(controller->toolbar()));

    window.reset();
    // Delivers deletions that were put off when the window went, so that the observer count is
    // taken after everything belonging to it has gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(owned.isNull());
    QCOMPARE(NotificationCenter::defaultCenter().observerCount(), observersBefore);
    // Nothing is left to call back.
    NotificationCenter::defaultCenter().post("SelectionChanged", script.get());
    // Together with the post above, this change of the list would call into the destroyed
    // controller or its sidebar if one of their registrations had been left behind.
    store->scripts.modify([](ScriptList& list) { list.clear(); });
}

// Checks the toolbar as it is built, then how its icons follow the palette, and last how its
// separator follows the sidebar. The last part alone needs a shown window, since it depends on
// real geometry.
void TestMainWindowController::toolbarLayout() {
    QToolBar* bar = controller->toolbar();
    QVERIFY(bar);
    QCOMPARE(bar->objectName(), QStringLiteral("main"));
    QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QVERIFY(!bar->isMovable());
    QCOMPARE(bar->contextMenuPolicy(), Qt::PreventContextMenu);

    const QStringList defaults = MainWindowContoller::toolbarDefaultItemIdentifiers();
    QCOMPARE(defaults.size(), 10);
    QCOMPARE(defaults,
             (QStringList{"addScript", "sidebar", "sidebarTrackingSeparator", "flexibleSpace",
                          "delete", "space", "startScript", "stopScript", "space", "pinWindow"}));
    // "space" stands twice among the ten defaults, so they come to nine different names, the
    // number expected here.
    QCOMPARE(MainWindowContoller::toolbarAllowedItemIdentifiers().size(), 9);

    // The toolbar holds the defaults in their order: the named items as actions, the rest as
    // widgets.
    QStringList shown;
    // Each entry of a toolbar is an action, also one that merely wraps a widget. Such a wrapper
    // has no object name here, so the name is taken from its widget; the resulting list can then
    // be compared with the identifiers in order, both spaces included.
    for (QAction* action : bar->actions()) {
        if (!action->objectName().isEmpty()) {
            shown << action->objectName();
        } else if (QWidget* w = bar->widgetForAction(action)) {
            shown << w->objectName();
        }
    }
    QCOMPARE(shown, defaults);

    for (const char* id :
         {"sidebar", "addScript", "startScript", "stopScript", "delete", "pinWindow"}) {
        QAction* action = item(id);
        QVERIFY2(action, id);
        QVERIFY2(!action->icon().isNull(), id);
        QVERIFY2(!action->toolTip().isEmpty(), id);
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        QVERIFY(button);
        QVERIFY2(!button->autoRaise(), id); // bordered
    }
    // makeToolbarItem gives back a new action that the test takes over, hence the unique_ptr. An
    // identifier that names no toolbar item gives null.
    std::unique_ptr<QAction> other(controller->makeToolbarItem(QStringLiteral("export")));
    QVERIFY(!other);
    std::unique_ptr<QAction> made(controller->makeToolbarItem(QStringLiteral("startScript")));
    QVERIFY(made);
    QCOMPARE(made->property("symbol").toString(), QStringLiteral("play"));

    // Our own symbols take the palette's text colour, as the desktop's symbolic icons do:
    // legible under a dark theme, greyed when their item is disabled.
    auto inkOf = [](const QIcon& icon, QIcon::Mode mode) {
        const QImage image = icon.pixmap(QSize(16, 16), mode).toImage();
        // Holds the colour of the most opaque pixel found so far. The edges of a symbol are drawn
        // half transparent, so picking any pixel could give a blend, while the most opaque one
        // carries the drawing colour.
        QColor ink;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The first pixel is taken because the colour starts out invalid. After that a
                // pixel has to be strictly more opaque, so the first of several equally opaque
                // ones is kept.
                if (!ink.isValid() || c.alpha() > ink.alpha()) {
                    ink = c;
                }
            }
        }
        // The opacity has served its purpose; made fully opaque, the colour can be compared
        // exactly with a palette colour.
        ink.setAlpha(255);
        return ink;
    };
    // Kept so that the usual palette can be put back, because the palette belongs to the whole
    // application and not to this window.
    const QPalette usual = QGuiApplication::palette();
    QPalette dark = usual;
    dark.setColor(QPalette::Active, QPalette::ButtonText, QColor(240, 240, 240));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(110, 110, 110));
    QGuiApplication::setPalette(dark);
    // One icon object is drawn under both palettes. For the last comparison to hold, it must look
    // up its colour when it is drawn, not when it was made.
    const QIcon pinIcon = item("pinWindow")->icon();
    QCOMPARE(inkOf(pinIcon, QIcon::Normal), QColor(240, 240, 240));
    QCOMPARE(inkOf(pinIcon, QIcon::Disabled), QColor(110, 110, 110));
    QGuiApplication::setPalette(usual);
    QCOMPARE(inkOf(pinIcon, QIcon::Normal), usual.color(QPalette::Active, QPalette::ButtonText));

    // The separator's right edge stays over the sidebar's right edge.
    showWindow();
    QWidget* separator = bar->findChild<QWidget*>(QStringLiteral("sidebarTrackingSeparator"));
    QVERIFY(separator);
    SidebarViewController* list = controller->sidebar();
    // Maps the point just past a widget's last column into window coordinates, so that widgets
    // with different parents can be compared. A widget at x 0 with a width of 320 gives 320.
    auto edgeOf = [this](QWidget* w) {
        return w->mapTo(controller->window(), QPoint(w->width(), 0)).x();
    };
    QTRY_COMPARE(edgeOf(separator), edgeOf(list));
    QSplitter* split = controller->findSplitViewController();
    split->setSizes({320, 600});
    QTRY_COMPARE(edgeOf(separator), edgeOf(list));
    // Two equal edges would also be found if both stood at the left of the window, so this lower
    // bound makes sure that the separator really followed the wider sidebar.
    QVERIFY(edgeOf(separator) > 250);
}

// Each row gives a kind of selection and the expected state of three buttons. Start wants a
// script, stop wants a run whose process is still going, and delete is content with either, which
// is why the ended run still has it enabled.
void TestMainWindowController::toolbarEnabling_data() {
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("startEnabled");
    QTest::addColumn<bool>("stopEnabled");
    QTest::addColumn<bool>("deleteEnabled");
    QTest::newRow("nothing") << "nothing" << false << false << false;
    QTest::newRow("script") << "script" << true << false << true;
    QTest::newRow("running script") << "running" << false << true << true;
    QTest::newRow("ended running script") << "ended" << false << false << true;
}

// Both scripts are made in each row, but just the one that the row names is used. The "nothing"
// row takes none of the branches and so checks the state of the toolbar as it is after
// construction.
void TestMainWindowController::toolbarEnabling() {
    QFETCH(QString, selection);
    QFETCH(bool, startEnabled);
    QFETCH(bool, stopEnabled);
    QFETCH(bool, deleteEnabled);

    const ScriptPtr sleeper = addScript("Sleeper", "#!/bin/sh\nsleep 20\n", true);
    const ScriptPtr quick = addScript("Quick", "#!/bin/sh\necho done\n", true);
    SidebarViewController* list = controller->sidebar();
    if (selection == "script") {
        list->select(sleeper.get());
    } else if (selection == "running") {
        const RunningScriptPtr running = start(sleeper);
        QVERIFY(running);
        list->select(running.get());
    } else if (selection == "ended") {
        const RunningScriptPtr running = start(quick);
        QVERIFY(running);
        // QTRY_VERIFY lets the event loop run while it waits, which the report of the ended
        // process needs in order to arrive; a plain loop over isRunning would hold it up.
        QTRY_VERIFY(!running->isRunning());
        list->select(running.get());
    }
    QCOMPARE(item("startScript")->isEnabled(), startEnabled);
    QCOMPARE(item("stopScript")->isEnabled(), stopEnabled);
    QCOMPARE(item("delete")->isEnabled(), deleteEnabled);
    // These three do not depend on the selection, so they are checked to be enabled in each of the
    // rows.
    QVERIFY(item("addScript")->isEnabled());
    QVERIFY(item("sidebar")->isEnabled());
    QVERIFY(item("pinWindow")->isEnabled());
}

// The script sleeps for 0.4 seconds, which leaves time to select the run and see the button
// enabled before the process ends by itself.
void TestMainWindowController::stopTurnsOffWhenTheProcessEnds() {
    const ScriptPtr script = addScript("Short", "#!/bin/sh\nsleep 0.4\necho end\n", true);
    const RunningScriptPtr running = start(script);
    QVERIFY(running);
    controller->sidebar()->select(running.get());
    QVERIFY(item("stopScript")->isEnabled());

    // Nothing but the end of the process happens now: no selection, no list change.
    SelectionPosts posts;
    QTRY_VERIFY_WITH_TIMEOUT(!item("stopScript")->isEnabled(), 5000);
    QVERIFY(!running->isRunning());
    // The recorder was made after the selection, so an empty list shows that the button was
    // switched off by the end of the process and not by a new selection.
    QVERIFY(posts.objects.isEmpty());
    QCOMPARE(controller->selectedObject().get(), running.get());
    QVERIFY(item("delete")->isEnabled());

    // Stopping by hand turns it off too, and the entry stays listed with its log.
    const ScriptPtr longer = addScript("Long", "#!/bin/sh\nsleep 20\n", true);
    const RunningScriptPtr second = start(longer);
    QVERIFY(second);
    controller->sidebar()->select(second.get());
    QVERIFY(item("stopScript")->isEnabled());
    item("stopScript")->trigger();
    // Checked without waiting: a run counts as not running as soon as it has been told to stop,
    // and the button has to follow within the same call.
    QVERIFY(!second->isRunning());
    QVERIFY(!item("stopScript")->isEnabled());
    QVERIFY(executor->runningScripts.value().contains(second));
}

// The two rows differ in how far a forced stop has to go. Their number is the signal that is
// expected to end the process, in the numbering of Linux.
void TestMainWindowController::ignoredStopIsForcedFromTheToolbar_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("signal"); // that ended it
    QTest::newRow("traps SIGINT") << "#!/bin/sh\ntrap 'echo caught' INT\necho ready\n"
                                     "while :; do sleep 0.05; done\n"
                                  << 15;
    // An empty trap makes the shell ignore a signal, and the commands it starts inherit that. With
    // SIGINT and SIGTERM both ignored, SIGKILL is left, which no process can catch; the row above
    // still ends at SIGTERM, number 15.
    QTest::newRow("ignores SIGINT and SIGTERM") << "#!/bin/sh\ntrap '' INT TERM\necho ready\n"
                                                   "while :; do sleep 0.05; done\n"
                                                << 9;
}

// The toolbar's stop offers a forced stop once the run has ignored the first one for a while;
// the run then ends killed, and the pane and the sidebar say so.
void TestMainWindowController::ignoredStopIsForcedFromTheToolbar() {
    QFETCH(QString, content);
    QFETCH(int, signal);
    // Short delays keep both the offer of the forced stop and the end of the run well within the
    // five seconds that the QTRY checks wait.
    executor->setStopDelays(300, 300);
    showWindow();
    const ScriptPtr script = addScript("Stubborn", content, true);
    const RunningScriptPtr running = start(script);
    QVERIFY(running);
    controller->sidebar()->select(running.get());
    // The script prints "ready" after it has set its trap. A stop sent earlier could reach a shell
    // that still handles the signal in the usual way and ends at once, and there would be nothing
    // left to force.
    QTRY_VERIFY(running->logs.value().contains("ready"));
    QAction* stop = item("stopScript");
    QVERIFY(stop->isEnabled());
    QVERIFY(stop->toolTip().startsWith("Stop the script"));
    stop->trigger();
    // Between the first stop and the offer of the forced one the button is off, so a second click
    // in that time has no effect.
    QVERIFY(!stop->isEnabled());
    QCOMPARE(RunOutcome::of(*running).state(), RunOutcome::State::stopping);
    auto* pane = controller->window()->findChild<LogViewerViewController*>();
    QVERIFY(pane);
    QCOMPARE(pane->outcomeLabel()->text(), QString("Stopping…"));
    // The picture of the ordinary stop symbol, compared twice below: it must differ while a forced
    // stop is offered and come back after the end. pixmap draws the normal mode by default, so it
    // does not matter that the action is disabled at this moment.
    const QImage stopIcon = stop->icon().pixmap(16, 16).toImage();
    QTRY_VERIFY(stop->isEnabled());
    QVERIFY2(stop->toolTip().startsWith("Force stop"), qPrintable(stop->toolTip()));
    // Seen without a tooltip: the button is labelled, its symbol changes, the heading says so.
    QCOMPARE(stop->text(), QString("Force Stop"));
    // An action's text is shown or hidden by the button that the toolbar made for it, so the label
    // has to be checked on that button.
    auto* button = qobject_cast<QToolButton*>(
        controller->window()->findChild<QToolBar*>()->widgetForAction(stop));
    QVERIFY(button);
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QVERIFY(stop->icon().pixmap(16, 16).toImage() != stopIcon);
    QVERIFY2(pane->outcomeLabel()->text().contains("Force Stop"),
             qPrintable(pane->outcomeLabel()->text()));
    // The time it has been running goes on while it ignores the stop.
    QVERIFY2(pane->runningFromLabel()->text().contains("elapsed time"),
             qPrintable(pane->runningFromLabel()->text()));
    // Asks for hasEnded and not for isRunning, because a run already counts as not running after a
    // stop, as stopTurnsOffWhenTheProcessEnds expects, while its process may still be there.
    QVERIFY(!running->hasEnded());
    SidebarModel* model = controller->sidebar()->model();
    // This index is read again after the run has ended. That works as long as the end of a run
    // changes its row in place and does not move it.
    const QModelIndex row = model->index(controller->sidebar()->rootNode()->node(running.get()));
    QVERIFY(model->data(row, Qt::ToolTipRole)
                .toString()
                .contains("not responding: Force Stop ends it"));
    stop->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(running->hasEnded(), 5000);
    // The signal is an optional value, so the comparison also fails for a run that ended with an
    // exit code.
    QCOMPARE(running->terminationSignal(), std::optional<int>(signal));
    QCOMPARE(RunOutcome::of(*running).state(), RunOutcome::State::killed);
    QVERIFY(!stop->isEnabled());
    QVERIFY(stop->toolTip().startsWith("Stop the script"));
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QCOMPARE(stop->icon().pixmap(16, 16).toImage(), stopIcon);
    const QString tip = model->data(row, Qt::ToolTipRole).toString();
    // Only the first and the last line of the tooltip are compared, since what stands between them
    // depends on the time of the run.
    QVERIFY2(tip.startsWith("Stubborn\n") && tip.endsWith("\nKilled"), qPrintable(tip));
    QCOMPARE(pane->outcomeLabel()->text(), QString("Killed"));
    // The output of the trap shows that the first stop did reach the process and was ignored. The
    // other row has an empty trap, which prints nothing.
    if (signal == 15) {
        QVERIFY(running->logs.value().contains("caught"));
    }
}

// Widgets may be touched on the main thread only, so a change of the running state made elsewhere
// has to be passed on before the toolbar is updated.
void TestMainWindowController::runningStateFromAnotherThreadRevalidatesOnTheMainThread() {
    const ScriptPtr script = addScript("Threaded", "#!/bin/sh\nsleep 20\n", true);
    const RunningScriptPtr running = start(script);
    QVERIFY(running);
    controller->sidebar()->select(running.get());
    QAction* stop = item("stopScript");
    QVERIFY(stop->isEnabled());
    // Gathers the thread of each change of the action. The direct connection below is essential:
    // it calls the lambda on the thread that emits the signal, whereas a queued call would arrive
    // on the main thread and hide the mistake this test looks for.
    QList<QThread*> threads;
    connect(
        stop, &QAction::changed, this, [&] { threads << QThread::currentThread(); },
        Qt::DirectConnection);
    // The end of a process may be reported on another thread.
    std::thread reporter([running] { running->setRunning(false); });
    // After the join the reporting thread is finished, so the button can change only through work
    // that was handed to the main thread. QTRY_VERIFY runs the event loop that carries it out.
    reporter.join();
    QTRY_VERIFY(!stop->isEnabled());
    // Without this check the loop below would pass on an empty list.
    QVERIFY(!threads.isEmpty());
    for (QThread* t : threads) {
        QCOMPARE(t, QCoreApplication::instance()->thread());
    }
}

// Goes through the panes in turn: no selection, an editor, a new editor for the same script, a log
// viewer, and back to no selection.
void TestMainWindowController::selectionShowsPanes() {
    const ScriptPtr script = addScript("Editor", "#!/bin/sh\necho editor\n", true);
    QCOMPARE(controller->contentPane()->objectName(), QStringLiteral("NoSelectionIdentifier"));

    controller->sidebar()->select(script.get());
    QCOMPARE(controller->selectedObject().get(), script.get());
    QVERIFY(ContentPaneFactory::isEditor(controller->contentPane()));
    QCOMPARE(ContentPaneFactory::editedScript(controller->contentPane()), script);
    QPointer<QWidget> first = controller->contentPane();

    // The same object again gives a new pane; the old one goes.
    NotificationCenter::defaultCenter().post("SelectionChanged", script.get());
    QVERIFY(controller->contentPane() != first.data());
    QCOMPARE(ContentPaneFactory::editedScript(controller->contentPane()), script);
    // The replaced pane is still waiting for its deferred delete, and no event loop runs here to
    // deliver it, so it is sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());

    const RunningScriptPtr running = start(script);
    QVERIFY(running);
    controller->sidebar()->select(running.get());
    QVERIFY(ContentPaneFactory::isLogViewer(controller->contentPane()));
    QCOMPARE(ContentPaneFactory::shownRunningScript(controller->contentPane()), running);

    // A post that carries no object means that nothing is selected.
    NotificationCenter::defaultCenter().post("SelectionChanged");
    QVERIFY(!controller->selectedObject());
    QCOMPARE(controller->contentPane()->objectName(), QStringLiteral("NoSelectionIdentifier"));
    // The sidebar stays the first item, and there are always exactly two.
    QSplitter* split = controller->findSplitViewController();
    QCOMPARE(split->count(), 2);
    QCOMPARE(split->widget(0), controller->sidebar());
}

void TestMainWindowController::managersReachAdopters() {
    SidebarViewController* list = controller->sidebar();
    QCOMPARE(list->scriptsManager(), store.get());
    QCOMPARE(list->scriptExecutor(), executor.get());

    // Made as a child of the sidebar, so the controller has to look below its own views to find
    // it, and the sidebar deletes it. It comes after the controller was built, so its pointers
    // stay null until the managers are set again.
    auto* adopter = new Adopter(list);
    // These two live on the stack while the controller outlives this function. Setting both
    // managers to null further down therefore also makes sure that no pointer to them is kept.
    ScriptsManager otherStore;
    ScriptExecutorManager otherExecutor;
    controller->setScriptsManager(&otherStore);
    controller->setScriptExecutor(&otherExecutor);
    QCOMPARE(adopter->store, &otherStore);
    QCOMPARE(adopter->executor, &otherExecutor);
    QCOMPARE(list->scriptsManager(), &otherStore);
    QCOMPARE(controller->findViewController<SidebarViewController>(), list);

    // Without managers the actions that need them do nothing.
    controller->setScriptsManager(nullptr);
    controller->setScriptExecutor(nullptr);
    QCOMPARE(adopter->store, nullptr);
    controller->addNewScript();
    // Both stores are examined, so a record added to the former manager would be noticed as well
    // as one added to the latest.
    QVERIFY(store->scripts.value().isEmpty());
    QVERIFY(otherStore.scripts.value().isEmpty());
}

// Deleting a record has to remove three things together: the record in the store, its hot key and
// its entries in both files. A second script with its own hot key shows that nothing else is
// removed.
void TestMainWindowController::deleteKeyDeletesScriptBindingAndFileEntries() {
    const ScriptPtr keep = addScript("Keep", "#!/bin/sh\necho keep\n");
    const ScriptPtr gone = addScript("Gone", "#!/bin/sh\necho gone\n");
    store->saveScripts();
    // Writes what is waiting to be saved now, so that the file can be read on the next line. The
    // id must be found before the deletion, or its absence afterwards would prove nothing.
    store->flushSaves();
    QVERIFY(MainWindowTestEnvironment::read(env->libraryFile()).contains(gone->id().toUtf8()));
    AppHotKeyManager& hotKeys = AppHotKeyManager::shared();
    hotKeys.addHotKey(gone->id(), QStringLiteral("k"), 1179648);
    hotKeys.addHotKey(keep->id(), QStringLiteral("j"), 1179648);
    QVERIFY(hotKeys.hotKeyInfos(gone->id()));
    hotKeys.flushSaves();
    QVERIFY(MainWindowTestEnvironment::read(env->hotKeysFile()).contains(gone->id().toUtf8()));

    showWindow();
    SidebarViewController* list = controller->sidebar();
    list->select(gone.get());
    list->sourceListView()->setFocus();
    QVERIFY(ContentPaneFactory::isEditor(controller->contentPane()));

    SelectionPosts posts;
    // The key goes to the list view, where a user would press it, so it has to find its way from
    // there to the controller.
    QTest::keyClick(list->sourceListView(), Qt::Key_Delete);

    QCOMPARE(store->scripts.value(), (ScriptList{keep}));
    store->flushSaves();
    hotKeys.flushSaves();
    const QByteArray library = MainWindowTestEnvironment::read(env->libraryFile());
    QVERIFY(!library.contains(gone->id().toUtf8()));
    QVERIFY(library.contains(keep->id().toUtf8()));
    QVERIFY(!hotKeys.hotKeyInfos(gone->id()));
    QVERIFY(hotKeys.hotKeyInfos(keep->id()));
    const QByteArray bindings = MainWindowTestEnvironment::read(env->hotKeysFile());
    QVERIFY(!bindings.contains(gone->id().toUtf8()));
    QVERIFY(bindings.contains(keep->id().toUtf8()));
    // The hot key manager is shared by the whole process and outlives this test, so the binding
    // that was kept is taken out by hand.
    hotKeys.removeHotKey(keep->id());
    // Exactly one post is expected, and it carries no object: the deletion clears the selection
    // once and does not move it to the script that is left.
    QCOMPARE(posts.objects, (QList<QObject*>{nullptr}));
    QVERIFY(!controller->selectedObject());
    QCOMPARE(controller->contentPane()->objectName(), QStringLiteral("NoSelectionIdentifier"));
    QVERIFY(!item("delete")->isEnabled());
}

// Delete must remove a record only when the list has the focus and something is selected; both
// other cases leave the store as it was.
void TestMainWindowController::deleteKeyWithoutSelectionOrInTextField() {
    const ScriptPtr script = addScript("Text", "#!/bin/sh\necho some text\n");
    showWindow();
    controller->sidebar()->sourceListView()->setFocus();
    QTest::keyClick(controller->sidebar()->sourceListView(), Qt::Key_Delete);
    QCOMPARE(store->scripts.value().size(), 1);

    // Any other key is not the controller's.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // The return value tells whether the controller used the key. False leaves it to others, which
    // keeps ordinary typing working.
    QVERIFY(!controller->keyDown(&other));
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Delete, Qt::ShiftModifier);
    QVERIFY(!controller->keyDown(&shifted));

    // In the editor's text, Delete edits the text and leaves the record alone.
    controller->sidebar()->select(script.get());
    QWidget* editor = ContentPaneFactory::codeEditor(controller->contentPane());
    QVERIFY(editor);
    editor->setFocus();
    // The focus arrives through the event loop. Waiting for it puts the test in the state of a
    // user who is typing in the editor.
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_Delete);
    QCOMPARE(store->scripts.value().size(), 1);
    QCOMPARE(controller->selectedObject().get(), script.get());
}

void TestMainWindowController::deleteRunningScriptFromMenu() {
    const ScriptPtr script = addScript("Runner", "#!/bin/sh\nsleep 20\n", true);
    const RunningScriptPtr running = start(script);
    QVERIFY(running);
    SidebarViewController* list = controller->sidebar();
    list->select(running.get());
    QVERIFY(running->isRunning());
    // The Delete key with a running script selected: stopped and dropped from the list.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Called directly, without a shown window, so the answer can be checked: true says that the
    // key was used.
    QVERIFY(controller->keyDown(&del));
    QVERIFY(!running->isRunning());
    QVERIFY(executor->runningScripts.value().isEmpty());
    QVERIFY(!controller->selectedObject());

    // The same from the menu item "Delete log", which carries the running script.
    const RunningScriptPtr again = start(script);
    QVERIFY(again);
    // This run has not been selected. The menu is built for its row, and the action has to name
    // the run by what it carries and not by the current selection.
    const QModelIndex row = list->model()->index(list->rootNode()->node(again.get()));
    std::unique_ptr<QMenu> menu = list->menu(row);
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Delete log"));
    menu->actions().first()->trigger();
    QVERIFY(executor->runningScripts.value().isEmpty());
    QVERIFY(!again->isRunning());

    // A sender that carries nothing does nothing.
    const RunningScriptPtr third = start(script);
    QObject unrelated;
    controller->deleteRunningScript(&unrelated);
    controller->deleteRunningScript(nullptr);
    QCOMPARE(executor->runningScripts.value().size(), 1);
    // The run itself may also be passed as the sender. So an action that carries a run and the run
    // itself both work, while another object or null is ignored.
    controller->deleteRunningScript(third.get());
    QVERIFY(executor->runningScripts.value().isEmpty());
}

// The window is shown and active from the start, because otherwise the application would report no
// focus widget at the end.
void TestMainWindowController::addSelectsNewScriptWithEditorFocused() {
    addScript("Existing", "#!/bin/sh\n");
    showWindow();
    item("addScript")->trigger();

    QCOMPARE(store->scripts.value().size(), 2);
    const ScriptPtr added = store->scripts.value().last();
    QCOMPARE(added->name(), QStringLiteral("New Script"));
    // No saveScripts call comes before this one, so the record is in the file only if adding it
    // asked for a save itself.
    store->flushSaves();
    QVERIFY(MainWindowTestEnvironment::read(env->libraryFile()).contains(added->id().toUtf8()));
    SidebarViewController* list = controller->sidebar();
    QCOMPARE(list->selectedObject().get(), added.get());
    QCOMPARE(controller->selectedObject().get(), added.get());
    QCOMPARE(ContentPaneFactory::editedScript(controller->contentPane()), added);
    QWidget* editor = ContentPaneFactory::codeEditor(controller->contentPane());
    QVERIFY(editor);
    // The new editor gets the focus through the event loop, hence the wait; the user can then type
    // the script without another click.
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    QVERIFY(item("startScript")->isEnabled());
}

void TestMainWindowController::duplicateAppendsAndSelects() {
    const ScriptPtr original = addScript("Backup", "#!/bin/sh\necho backup\n", true);
    original->setLanguage(QStringLiteral("python"));
    // A second record after the original shows that the copy is put at the end of the list and not
    // directly behind the script it was made from.
    addScript("Other", "#!/bin/sh\n");

    controller->duplicate(original.get());
    QCOMPARE(store->scripts.value().size(), 3);
    const ScriptPtr copy = store->scripts.value().last();
    QVERIFY(copy != original);
    QCOMPARE(copy->name(), QStringLiteral("Backup (copy)"));
    QCOMPARE(copy->content(), original->content());
    QCOMPARE(copy->language(), QStringLiteral("python"));
    QVERIFY(copy->keepLog());
    QCOMPARE(controller->selectedObject().get(), copy.get());
    QCOMPARE(controller->sidebar()->selectedObject().get(), copy.get());
    // As with a new script, the save must have been asked for by the duplication, since this test
    // does not do it.
    store->flushSaves();
    QVERIFY(MainWindowTestEnvironment::read(env->libraryFile()).contains(copy->id().toUtf8()));

    QObject unrelated;
    // An object that is no script and carries none is ignored, so the count stays at three.
    controller->duplicate(&unrelated);
    QCOMPARE(store->scripts.value().size(), 3);
}

// The run options are kept in a store of their own under the script's id, so a copy needs an entry
// under its new id and a deletion has to remove the old one.
void TestMainWindowController::runOptionsFollowDuplicateAndDelete() {
    QTemporaryDir folder;
    ScriptOptionsStore options(folder.path() + "/ScriptOptions.json");
    executor->setOptionsStore(&options);
    const ScriptPtr original = addScript("Limited", "#!/bin/sh\n");
    ScriptOptions set;
    set.id = original->id();
    set.timeLimitSeconds = 42;
    options.setOptions(set);
    controller->duplicate(original.get());
    const ScriptPtr copy = store->scripts.value().last();
    QVERIFY(copy != original);
    QCOMPARE(options.options(copy->id()).timeLimitSeconds, 42);
    controller->deleteScript(original.get());
    // A limit of 0 is what the store answers for an id without options, so this shows that the
    // entry has gone, while the copy keeps its own 42 seconds.
    QCOMPARE(options.options(original->id()).timeLimitSeconds, 0);
    QCOMPARE(options.options(copy->id()).timeLimitSeconds, 42);
    options.flush();
    const QByteArray file = MainWindowTestEnvironment::read(folder.path() + "/ScriptOptions.json");
    QVERIFY(!file.contains(original->id().toUtf8()));
    QVERIFY(file.contains(copy->id().toUtf8()));
    // The options store is local to this test, so the executor has to let go of it before it is
    // destroyed.
    executor->setOptionsStore(nullptr);
}

// Environment lines with a mistake are not stored; selecting another script does not throw
// them away: back on the script they are shown again, marked, until mended (then stored).
void TestMainWindowController::badEnvironmentLineKeptAcrossSelection() {
    QTemporaryDir folder;
    ScriptOptionsStore options(folder.path() + "/ScriptOptions.json");
    executor->setOptionsStore(&options);
    // Runs also when a failed check returns early. It is declared after the options store and
    // therefore destroyed before it, so the executor is not left with a pointer to a store that
    // has gone.
    const auto restore = qScopeGuard([this] { executor->setOptionsStore(nullptr); });
    const ScriptPtr first = addScript("Deploy", "#!/bin/sh\n");
    const ScriptPtr second = addScript("Backup", "#!/bin/sh\n");
    SidebarViewController* list = controller->sidebar();
    // Looks the section up anew for each use, because every selection builds a new pane and a
    // pointer kept from before would refer to a deleted one. It gives null when the current pane
    // is not an editor.
    const auto section = [this] {
        auto* pane = qobject_cast<EditScriptViewController*>(controller->contentPane());
        return pane ? pane->runOptionsSection() : nullptr;
    };
    list->select(first.get());
    QVERIFY(section());
    section()->setOpen(true);
    section()->environmentField()->setPlainText("A=1");
    QCOMPARE(options.options(first->id()).environment, QStringList{"A=1"});
    // The third line has no equals sign, and that holds back the whole text: the store stays at
    // A=1, without the correct B=2. Storing resumes once all the lines are in order.
    section()->environmentField()->setPlainText("A=1\nB=2\nBROKEN LINE");
    QVERIFY(!section()->environmentMessage()->isHidden());

    list->select(second.get());
    QVERIFY(section());
    // The unfinished text belongs to the first script and must not appear under the second.
    QCOMPARE(section()->environmentField()->toPlainText(), QString());
    QVERIFY(section()->header()->text().indexOf("not saved") < 0);
    list->select(first.get());
    QVERIFY(section());
    QCOMPARE(section()->environmentField()->toPlainText(), QString("A=1\nB=2\nBROKEN LINE"));
    QVERIFY(section()->isOpen());
    QVERIFY(!section()->environmentMessage()->isHidden());
    QVERIFY(section()->environmentMessage()->text().contains("Line 3"));
    QVERIFY2(section()->header()->text().contains("an environment line not saved"),
             qPrintable(section()->header()->text()));
    // Never stored meanwhile.
    QCOMPARE(options.options(first->id()).environment, QStringList{"A=1"});

    section()->environmentField()->setPlainText("A=1\nB=2\nC=3");
    QVERIFY(section()->environmentMessage()->isHidden());
    QCOMPARE(options.options(first->id()).environment, (QStringList{"A=1", "B=2", "C=3"}));
    list->select(second.get());
    list->select(first.get());
    QCOMPARE(section()->environmentField()->toPlainText(), QString("A=1\nB=2\nC=3"));
    QVERIFY(!section()->header()->text().contains("not saved"));
}

// Typing a filter that hides the selected script clears its pane; clearing the filter (Escape)
// selects it again and its pane comes back.
void TestMainWindowController::filterClearedRestoresTheSelection() {
    const ScriptPtr kept = addScript("Deploy", "#!/bin/sh\n");
    addScript("Backup", "#!/bin/sh\n");
    SidebarViewController* list = controller->sidebar();
    list->select(kept.get());
    QVERIFY(qobject_cast<EditScriptViewController*>(controller->contentPane()));
    // "back" matches "Backup" whatever the case of its letters and does not match "Deploy", so the
    // selected row is hidden.
    list->filterField()->setText("back");
    QVERIFY(!qobject_cast<EditScriptViewController*>(controller->contentPane()));
    QTest::keyClick(list->filterField(), Qt::Key_Escape);
    QVERIFY(list->filterField()->text().isEmpty());
    QCOMPARE(list->selectedObject().get(), kept.get());
    auto* pane = qobject_cast<EditScriptViewController*>(controller->contentPane());
    QVERIFY(pane);
    QCOMPARE(pane->script().get(), kept.get());
    // A selection made while filtering is the one kept.
    list->filterField()->setText("back");
    const ScriptPtr backup = store->scripts.value().at(1);
    list->select(backup.get());
    // This time the filter is cleared by code and not with Escape, and the script selected
    // meanwhile has to win over the one that was selected before the filter.
    list->filterField()->clear();
    QCOMPARE(list->selectedObject().get(), backup.get());
}

// Nothing is selected when the menu is made, so each action can find its script only through the
// record it carries.
void TestMainWindowController::contextMenuActionsReachController() {
    const ScriptPtr script = addScript("Menu", "#!/bin/sh\necho menu\n");
    SidebarViewController* list = controller->sidebar();
    const QModelIndex row = list->model()->index(list->rootNode()->node(script.get()));

    std::unique_ptr<QMenu> menu = list->menu(row);
    QVERIFY(menu);
    // "Run" comes first and starts the row's script, not the selected one.
    QAction* runItem = menu->actions().first();
    QCOMPARE(runItem->text(), QStringLiteral("Run"));
    runItem->trigger();
    QTRY_COMPARE(executor->runningScripts.value().size(), 1);
    QCOMPARE(executor->runningScripts.value().first()->name(), QStringLiteral("Menu"));
    QAction* duplicateItem = nullptr;
    QAction* deleteItem = nullptr;
    // The two items are found by their text, so the test does not depend on their positions in the
    // menu.
    for (QAction* a : menu->actions()) {
        if (a->text() == QStringLiteral("Duplicate script")) {
            duplicateItem = a;
        } else if (a->text() == QStringLiteral("Delete script")) {
            deleteItem = a;
        }
    }
    QVERIFY(duplicateItem && deleteItem);
    duplicateItem->trigger();
    QCOMPARE(store->scripts.value().size(), 2);
    QCOMPARE(store->scripts.value().last()->name(), QStringLiteral("Menu (copy)"));
    // The row is not selected by the menu; the copy is, by the duplicate.
    QCOMPARE(controller->selectedObject().get(), store->scripts.value().last().get());
    // By now the copy is selected, yet the item still refers to the script whose row the menu was
    // made for. The copy is therefore the one left.
    deleteItem->trigger();
    QCOMPARE(store->scripts.value().size(), 1);
    QCOMPARE(store->scripts.value().first()->name(), QStringLiteral("Menu (copy)"));
}

// Triggers the same toolbar item twice. The preference, the window's level, its behaviour flags,
// the symbol and the drawn icon must change together and all return to their first values.
void TestMainWindowController::pinTwiceReturnsToNormal() {
    MainWindow* w = controller->window();
    QCOMPARE(w->level(), int(MainWindow::normalLevel));
    QCOMPARE(w->collectionBehavior(), unsigned(MainWindow::fullScreenNone));
    QVERIFY(w->isExcludedFromWindowsMenu());
    QAction* pin = item("pinWindow");
    QCOMPARE(pin->property("symbol").toString(), QStringLiteral("pin"));
    const QImage unpinnedImage = pin->icon().pixmap(16, 16).toImage();

    // The message looked for below is a debug record, so the capture takes every level.
    ScopedLogCapture capture(LogLevel::all);
    pin->trigger();
    QVERIFY(UserDefaults::standard().boolValue("MainWindowIsPinned"));
    QCOMPARE(w->level(), int(MainWindow::popUpMenuLevel));
    QCOMPARE(w->collectionBehavior(),
             unsigned(MainWindow::fullScreenNone | MainWindow::canJoinAllSpaces |
                      MainWindow::stationary));
    QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(pin->property("symbol").toString(), QStringLiteral("pin.fill"));
    QVERIFY(pin->icon().pixmap(16, 16).toImage() != unpinnedImage);
    // A count of one shows that a single click applies the new behaviour once, although the action
    // and the preference are both involved.
    QCOMPARE(capture->messages("debug").count("window behaviors changed"), 1);

    pin->trigger();
    QVERIFY(!UserDefaults::standard().boolValue("MainWindowIsPinned"));
    QCOMPARE(w->level(), int(MainWindow::normalLevel));
    QCOMPARE(w->collectionBehavior(), unsigned(MainWindow::fullScreenNone));
    QVERIFY(!w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(pin->property("symbol").toString(), QStringLiteral("pin"));
    QCOMPARE(pin->icon().pixmap(16, 16).toImage(), unpinnedImage);
}

void TestMainWindowController::pinnedFromElsewhere() {
    showWindow();
    MainWindow* w = controller->window();
    UserDefaults::standard().setValue("MainWindowIsPinned", true);
    // Compared without waiting, so the window has to be told of a changed preference within the
    // call that sets it.
    QCOMPARE(w->level(), int(MainWindow::popUpMenuLevel));
    QVERIFY(w->collectionBehavior() & MainWindow::canJoinAllSpaces);
    QVERIFY(w->isVisible()); // a flag change hides a window: it is shown again
    QCOMPARE(item("pinWindow")->property("symbol").toString(), QStringLiteral("pin"));
    // Another key changes nothing.
    UserDefaults::standard().setValue("IncludeBuiltInScripts", true);
    QCOMPARE(w->level(), int(MainWindow::popUpMenuLevel));
    UserDefaults::standard().setValue("MainWindowIsPinned", false);
    QCOMPARE(w->level(), int(MainWindow::normalLevel));

    // A window made while the preference is on starts pinned.
    UserDefaults::standard().setValue("MainWindowIsPinned", true);
    // A bare window without a controller, which shows that the window reads the preference itself
    // when it is made.
    MainWindow fresh;
    QCOMPARE(fresh.level(), int(MainWindow::popUpMenuLevel));
    UserDefaults::standard().setValue("MainWindowIsPinned", false);

    // Full screen is refused.
    w->showFullScreen();
    // The change of the window state may come through events, so the return from full screen is
    // awaited.
    QTRY_VERIFY(!(w->windowState() & Qt::WindowFullScreen));
}

void TestMainWindowController::saveTo_data() {
    QTest::addColumn<bool>("tick");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("expectedMode");
    // With the umask of 022 set in the test, the ordinary modes become 0777 to 0755 with the right
    // to execute and 0666 to 0644 without it. The cancelled row returns before its number is
    // compared.
    QTest::newRow("box ticked") << true << false << 0755;
    QTest::newRow("box clear") << false << false << 0644;
    QTest::newRow("cancelled") << true << true << 0;
}

void TestMainWindowController::saveTo() {
    QFETCH(bool, tick);
    QFETCH(bool, cancel);
    QFETCH(int, expectedMode);

    // The umask belongs to the whole process and would otherwise make the expected modes depend on
    // the machine. Held in an optional, it can be put back right after the save and not just at
    // the end of the function.
    std::optional<ScopedUmask> mask(std::in_place, 022);
    const ScriptPtr script = addScript("Saved", "#!/bin/sh\necho saved ü\n");
    store->saveScripts();
    const QString target = env->path("out/saved.sh");
    QDir().mkpath(env->path("out"));
    bool accessoryStartedClear = false;
    controller->setSaveLocationChooser([&](QWidget* accessory) -> std::optional<QString> {
        auto* box = accessory->findChild<QCheckBox*>(QStringLiteral("executionRightButton"));
        // findChild looks at descendants only, so a check box that is itself the accessory has to
        // be tried separately.
        if (!box) {
            box = qobject_cast<QCheckBox*>(accessory);
        }
        if (!box) {
            return std::nullopt;
        }
        // Read before the test sets the box, as this is the state a user would first see.
        accessoryStartedClear = !box->isChecked();
        box->setChecked(tick);
        // The box has already been ticked in this row, so the test also shows that ticking it has
        // no effect when the dialog is cancelled.
        if (cancel) {
            return std::nullopt;
        }
        return target;
    });

    // From the menu item "Save script to…", which carries the record.
    SidebarViewController* list = controller->sidebar();
    std::unique_ptr<QMenu> menu =
        list->menu(list->model()->index(list->rootNode()->node(script.get())));
    QVERIFY(menu);
    QAction* saveItem = menu->actions().at(2); // after "Run" and a separator
    QCOMPARE(saveItem->text(), QStringLiteral("Save script to…"));
    saveItem->trigger();
    mask.reset();

    QVERIFY(accessoryStartedClear);
    if (cancel) {
        QVERIFY(!QFile::exists(target));
        QVERIFY(!script->isLinked());
        return;
    }
    // The text contains a letter outside ASCII, so this also compares the encoding of the written
    // file byte for byte.
    QCOMPARE(MainWindowTestEnvironment::read(target), QByteArray("#!/bin/sh\necho saved ü\n"));
    QCOMPARE(int(modeOf(target)), expectedMode);
    QVERIFY(script->isLinked());
    QCOMPARE(script->resolveBookmarkAndUpdateIfNeeded(), std::optional<QString>(target));
    // Linked and saved: the library file holds the bookmark now.
    store->flushSaves();
    // A record that is not linked to a file is saved with a null bookmark. There is a single
    // script in the store, so finding none of these is enough.
    QVERIFY(!MainWindowTestEnvironment::read(env->libraryFile()).contains("\"bookmark\":null"));
}

// The folder in the chosen path does not exist, so the file cannot be written. The presenter set
// by init would fail the test, so it is replaced by one that gathers the errors.
void TestMainWindowController::saveToFailureIsPresented() {
    const ScriptPtr script = addScript("Unsaved", "#!/bin/sh\n");
    QList<AppError> presented;
    controller->setErrorPresenter([&](const AppError& e) { presented << e; });
    controller->setSaveLocationChooser(
        [&](QWidget*) { return std::optional<QString>(env->path("missing/dir/x.sh")); });
    ScopedLogCapture capture(LogLevel::error);
    controller->saveTo(script.get());
    QCOMPARE(presented.size(), 1);
    QVERIFY(!presented.first().description.isEmpty());
    // The link is made only after a successful write; otherwise the record would point to a file
    // that does not exist.
    QVERIFY(!script->isLinked());
    QCOMPARE(capture->errors().size(), 1);
    QVERIFY(capture->errors().first().startsWith("saveTo(_:)"));

    // A sender without a record does nothing, not even the dialog.
    bool asked = false;
    // Records whether it was called at all, because a sender without a record has to be turned
    // away before a dialog is opened.
    controller->setSaveLocationChooser([&](QWidget*) {
        asked = true;
        return std::optional<QString>();
    });
    QObject unrelated;
    controller->saveTo(&unrelated);
    QVERIFY(!asked);
}

void TestMainWindowController::saveDialogCarriesTheAccessory() {
    // The real dialog, answered by a timer as a user would: a name typed, then Save.
    const ScriptPtr script = addScript("Dialog", "#!/bin/sh\necho dialog\n");
    showWindow();
    QDir().mkpath(env->path("chosen"));
    // An empty function takes away the chooser set by init, so that the controller opens its own
    // dialog.
    controller->setSaveLocationChooser({});
    // What the dialog showed, noted while it was open, since the dialog is no longer there when
    // saveTo returns.
    struct Seen {
        QString title;
        QStringList texts;
        bool accessoryShown = false;
        QString folder;
        QString name;
    };
    // Finds the dialog, notes what it shows, then answers with `typed` (Save) or cancels.
    auto answer = [this](Seen& seen, const QString& typed) {
        // saveTo does not return while the dialog is open, so the answer has to come from a timer,
        // which still fires in the dialog's own event loop. The timer is started before saveTo for
        // that reason.
        auto* poll = new QTimer(this);
        poll->setInterval(50);
        // Shared because answer has returned by the time the timer fires. The record in seen is
        // captured by reference instead, so it must live in the calling test until the dialog has
        // been answered.
        auto attempts = std::make_shared<int>(0);
        connect(poll, &QTimer::timeout, this, [&seen, typed, poll, attempts] {
            QFileDialog* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                    dialog = d;
                }
            }
            if (!dialog) {
                // At 50 milliseconds a tick, the 101st one comes after about five seconds. Every
                // open dialog is then rejected, so that saveTo returns and the checks fail instead
                // of the test waiting forever.
                if (++*attempts > 100) { // never hang: give up on the dialog
                    poll->stop();
                    poll->deleteLater();
                    for (QWidget* w : QApplication::topLevelWidgets()) {
                        if (auto* d = qobject_cast<QDialog*>(w)) {
                            d->reject();
                        }
                    }
                }
                return;
            }
            // Stopped before the dialog is answered, so that a later tick does not answer it
            // again. The timer is inside its own signal here, hence deleteLater and not delete.
            poll->stop();
            poll->deleteLater();
            seen.title = dialog->windowTitle();
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                seen.texts << label->text();
            }
            auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("executionRightButton"));
            // Asked while the dialog is still open, because a closed dialog has no visible
            // children.
            seen.accessoryShown = box && box->isVisible();
            if (box) {
                box->setChecked(true);
            }
            seen.folder = dialog->directory().absolutePath();
            // The name Qt gives to the input field of its own dialog; a dialog of the platform has
            // no such child widget.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            seen.name = name ? name->text() : QString();
            if (typed.isEmpty()) {
                // Called by name through the meta-object. The same way is needed for accept below,
                // which QFileDialog declares protected.
                QMetaObject::invokeMethod(dialog, "reject");
                return;
            }
            // Typed into the name field, as a user does.
            if (name) {
                name->setText(typed);
            }
            QMetaObject::invokeMethod(dialog, "accept");
        });
        poll->start();
    };

    Seen first;
    // The typed name has no extension and includes its folder, so one answer covers both the
    // choice of another folder and the added ".sh".
    answer(first, env->path("chosen/from-dialog"));
    controller->saveTo(script.get());
    QCOMPARE(first.title, QStringLiteral("Save script to"));
    QVERIFY2(first.texts.contains(QStringLiteral("Name:")), qPrintable(first.texts.join('|')));
    QVERIFY(
        first.texts.contains(QStringLiteral("Choose a folder and a name to save your script.")));
    QVERIFY(first.accessoryShown);
    // It opens in the home folder, with the script's name suggested.
    QCOMPARE(first.folder, QDir(env->path()).absolutePath());
    QCOMPARE(first.name, QStringLiteral("Dialog.sh"));
    // The extension is added, and the box ticked in the dialog made the file executable.
    const QString written = env->path("chosen/from-dialog.sh");
    QCOMPARE(MainWindowTestEnvironment::read(written), QByteArray("#!/bin/sh\necho dialog\n"));
    // Tests the owner's right to execute and nothing else, because this test does not set the
    // umask and the other bits depend on it.
    QVERIFY(modeOf(written) & 0100);
    QCOMPARE(script->resolveBookmarkAndUpdateIfNeeded(), std::optional<QString>(written));

    // The next one opens where the last one saved; a slash in the name is not a folder.
    script->setName(QStringLiteral("In/Out"));
    Seen second;
    // An empty name tells the helper to cancel. The link compared at the end must then still be
    // the file from the first save.
    answer(second, {});
    controller->saveTo(script.get());
    QCOMPARE(second.folder, QDir(env->path("chosen")).absolutePath());
    QCOMPARE(second.name, QStringLiteral("In-Out.sh"));
    QCOMPARE(script->resolveBookmarkAndUpdateIfNeeded(), std::optional<QString>(written));
}

void TestMainWindowController::sidebarToggle() {
    showWindow();
    SidebarViewController* list = controller->sidebar();
    QVERIFY(list->isVisible());
    controller->findSplitViewController()->setSizes({300, 600});
    QTRY_COMPARE(list->width(), 300);
    item("sidebar")->trigger();
    QVERIFY(!list->isVisible());
    QWidget* separator =
        controller->toolbar()->findChild<QWidget*>(QStringLiteral("sidebarTrackingSeparator"));
    // Without a sidebar the separator has no edge to follow and shrinks to at most one pixel, so
    // the items after it move to the left.
    QTRY_VERIFY(separator->width() <= 1);
    item("sidebar")->trigger();
    QVERIFY(list->isVisible());
    // Back at its former width, with the separator over its edge again.
    QTRY_COMPARE(list->width(), 300);
    QTRY_COMPARE(separator->mapTo(controller->window(), QPoint(separator->width(), 0)).x(),
                 list->mapTo(controller->window(), QPoint(list->width(), 0)).x());
}

// Uses three controllers one after the other on the same preferences: one that saves, one that
// restores, and one that meets damaged values.
void TestMainWindowController::frameAndSidebarWidthKeptAcrossStarts() {
    showWindow();
    MainWindow* w = controller->window();
    w->setGeometry(70, 80, 820, 520);
    controller->findSplitViewController()->setSizes({280, 540});
    QTRY_COMPARE(controller->sidebar()->width(), 280);
    QTRY_COMPARE(w->geometry(), QRect(70, 80, 820, 520));
    w->close(); // closing hides it, as the application keeps it
    QVERIFY(UserDefaults::standard().contains("MainWindowFrame"));
    QCOMPARE(UserDefaults::standard().value("MainWindowSidebarWidth").toInt(), 280);

    // The next start reads the preferences file again.
    controller.reset();
    // Drops the preferences held in memory, so that the values below can come only from the saved
    // file. The controller is released first, since it uses these preferences.
    UserDefaults::resetStandard();
    controller = std::make_unique<MainWindowContoller>(*store, *executor);
    showWindow();
    QCOMPARE(controller->window()->geometry(), QRect(70, 80, 820, 520));
    QTRY_COMPARE(controller->sidebar()->width(), 280);

    // A damaged value is ignored: the window keeps its default frame.
    controller->window()->hide();
    controller.reset();
    // Written after the window has been hidden and its controller released, because hiding saves
    // the frame and the width and would replace the damaged values with good ones.
    UserDefaults::standard().setValue("MainWindowFrame", QByteArray("not a frame"));
    UserDefaults::standard().setValue("MainWindowSidebarWidth", 3);
    controller = std::make_unique<MainWindowContoller>(*store, *executor);
    showWindow();
    QCOMPARE(controller->window()->size(), QSize(960, 600));
    // A saved width of 3 is too narrow to be restored, so the sidebar opens at 220, its default.
    QTRY_COMPARE(controller->sidebar()->width(), 220);
}

// The keys are sent to the widget that has the focus and not to the actions, so this checks that
// the shortcuts work from the list, from the window and from the code editor.
void TestMainWindowController::keysOfTheToolbarItems() {
    const ScriptPtr script = addScript("Keyed", "#!/bin/sh\nsleep 20\n", true);
    showWindow();
    QVERIFY(item("addScript")->toolTip().contains("Ctrl+N"));
    QVERIFY(item("delete")->toolTip().contains("Del"));
    HVOutlineView* view = controller->sidebar()->sourceListView();
    view->setFocus();

    controller->sidebar()->select(script.get());
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(executor->runningScripts.value().size(), 1);
    const RunningScriptPtr running = executor->runningScripts.value().first();
    controller->sidebar()->select(running.get());
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Period, Qt::ControlModifier);
    QVERIFY(!running->isRunning());
    // Nothing runs with a running script selected.
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    // Still one entry: the stopped run stays in the list, it is the selected object, and a run
    // cannot be started again as a script can.
    QCOMPARE(executor->runningScripts.value().size(), 1);

    QTest::keyClick(view, Qt::Key_F9);
    QVERIFY(!controller->sidebar()->isVisible());
    // The list view is hidden together with the sidebar and can no longer take the key, so the
    // second F9 is sent to the window.
    QTest::keyClick(controller->window(), Qt::Key_F9);
    QVERIFY(controller->sidebar()->isVisible());

    // From the code editor too; the new script's editor then has the focus.
    controller->sidebar()->select(script.get());
    QWidget* editor = ContentPaneFactory::codeEditor(controller->contentPane());
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(store->scripts.value().size(), 2);
    QCOMPARE(store->scripts.value().last()->name(), QStringLiteral("New Script"));
    // The new script has a new pane, so its editor is looked up again; the pointer above refers to
    // the editor of the former pane.
    QTRY_COMPARE(QApplication::focusWidget(),
                 ContentPaneFactory::codeEditor(controller->contentPane()));
}

// A start that fails must leave one error in the log, beginning with the name of the action, and
// must not hinder the next start.
void TestMainWindowController::startFailureIsLogged() {
    const ScriptPtr empty = addScript("Empty", "");
    const ScriptPtr good = addScript("Good", "#!/bin/sh\necho started\n", true);
    ScopedLogCapture capture(LogLevel::error);
    controller->sidebar()->select(empty.get());
    item("startScript")->trigger();
    QVERIFY(executor->runningScripts.value().isEmpty());
    QCOMPARE(capture->errors().size(), 1);
    QVERIFY(capture->errors().first().startsWith("startScript(_:)"));

    controller->sidebar()->select(good.get());
    item("startScript")->trigger();
    QCOMPARE(executor->runningScripts.value().size(), 1);
    QCOMPARE(executor->runningScripts.value().first()->name(), QStringLiteral("Good"));
}

// Each row gives the script's text and the exact reason expected for it. The test puts "Could not
// start: " before the reason where the interface shows it so, and compares the log without that
// prefix.
void TestMainWindowController::failedStartIsShownBesideTheRuns_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no interpreter line")
        << "echo hello\n"
        << "This script has no interpreter line, such as #!/bin/sh, so it cannot be run.";
    // The first line also has the option -e, but the reason names the path alone, so the
    // interpreter has to be separated from its arguments.
    QTest::newRow("missing interpreter")
        << "#!/usr/bin/nosuch -e\necho hi\n"
        << "The interpreter /usr/bin/nosuch named on the first line does not exist.";
    QTest::newRow("empty") << ""
                           << "The script is empty.";
}

// Pressing the start button on a script that cannot start shows a row under Running Scripts
// with the failure's icon, whose log says why; it is no run: the executor's runs stay empty.
void TestMainWindowController::failedStartIsShownBesideTheRuns() {
    QFETCH(QString, content);
    QFETCH(QString, reason);
    // On a machine where this file exists the script would start, so the condition is checked
    // first and a failure points to the machine.
    QVERIFY(!QFileInfo::exists("/usr/bin/nosuch"));
    const ScriptPtr broken = addScript("Broken", content);
    const ScriptPtr good = addScript("Good", "#!/bin/sh\necho fine\n", true);
    SidebarViewController* list = controller->sidebar();
    SidebarModel* model = list->model();
    ScopedLogCapture capture(LogLevel::error);
    list->select(broken.get());
    item("startScript")->trigger();
    // The journal record is as before.
    QCOMPARE(capture->errors().size(), 1);
    QVERIFY(capture->errors().first().startsWith("startScript(_:)"));

    QVERIFY(executor->runningScripts.value().isEmpty());
    QCOMPARE(executor->failedStarts.value().size(), 1);
    const RunningScriptPtr failed = executor->failedStarts.value().first();
    QVERIFY(failed->neverStarted());
    QCOMPARE(failed->name(), QString("Broken"));
    QCOMPARE(list->runningScriptsNode()->childCount(), 1);
    // The failed start is the only row in the group at this point, so it is child 0.
    const QModelIndex row = model->index(list->runningScriptsNode()->child(0));
    QCOMPARE(list->runningScriptsNode()->child(0)->representedObject().get(), failed.get());
    QVERIFY(list->sourceListView()->isExpanded(model->index(list->runningScriptsNode())));
    QCOMPARE(row.data(Qt::DisplayRole).toString(), QString("Broken"));
    const QIcon icon = row.data(Qt::DecorationRole).value<QIcon>();
    // A pixel ratio of 1.0 makes the picture 16 by 16 real pixels on every screen, so the point
    // (2, 8), near the left edge at half height, falls on the same part of the icon each time.
    QCOMPARE(icon.pixmap(QSize(16, 16), 1.0).toImage().pixelColor(2, 8).rgb(),
             RunStateIcon::colour(RunOutcome::State::notStarted).rgb());
    QCOMPARE(row.data(Qt::AccessibleDescriptionRole).toString(), "Could not start: " + reason);
    // Only its time: it never ran, so it has no duration.
    QCOMPARE(row.data(SidebarModel::RunDetailRole).toString(), RunDuration::startTime(*failed));
    QVERIFY(row.data(Qt::ToolTipRole).toString().endsWith("Could not start: " + reason));

    // Selected, it shows its reason as its log.
    list->select(failed.get());
    QCOMPARE(controller->selectedObject().get(), failed.get());
    auto* pane = qobject_cast<LogViewerViewController*>(controller->contentPane());
    QVERIFY(pane);
    QCOMPARE(pane->runningScript(), failed);
    // The text of the log may reach the view a little later than the selection, so it is awaited.
    QTRY_COMPARE(pane->codeEditorView()->toPlainText(), reason);
    QCOMPARE(pane->outcomeLabel()->text(), "Could not start: " + reason);
    QVERIFY(!item("stopScript")->isEnabled());
    QVERIFY(item("delete")->isEnabled());

    // Another start of the same script replaces it; a run of another comes after it.
    list->select(broken.get());
    item("startScript")->trigger();
    QCOMPARE(executor->failedStarts.value().size(), 1);
    const RunningScriptPtr again = executor->failedStarts.value().first();
    // The count stays at one while the object changes, so the earlier failure was replaced and not
    // kept beside the new one.
    QVERIFY(again != failed);
    list->select(good.get());
    item("startScript")->trigger();
    QCOMPARE(executor->runningScripts.value().size(), 1);
    QCOMPARE(list->runningScriptsNode()->childCount(), 2);
    QCOMPARE(list->runningScriptsNode()->child(0)->representedObject().get(), again.get());
    QCOMPARE(list->runningScriptsNode()->child(1)->representedObject().get(),
             executor->runningScripts.value().first().get());

    // It goes as an ended run does.
    list->select(again.get());
    // With a null sender the deletion goes by the current selection. It removes the failed start
    // from its own list and leaves the run of the other script alone.
    controller->deleteSelection(nullptr);
    QVERIFY(executor->failedStarts.value().isEmpty());
    QCOMPARE(list->runningScriptsNode()->childCount(), 1);
    QCOMPARE(executor->runningScripts.value().size(), 1);

    // Once the script is mended, its start that runs takes the failed row's place.
    list->select(broken.get());
    item("startScript")->trigger();
    QCOMPARE(executor->failedStarts.value().size(), 1);
    broken->setContent("#!/bin/sh\necho mended\n");
    // The script is still selected from the failed start, so the button can be used again without
    // another selection. The two runs counted below are the one of "Good" and this one.
    item("startScript")->trigger();
    QVERIFY(executor->failedStarts.value().isEmpty());
    QCOMPARE(executor->runningScripts.value().size(), 2);
}

// Provides the main function with the application object and runs the test class. The include
// after it brings in the meta-object code, which is needed here because the class with Q_OBJECT is
// declared in a source file and not in a header.
QTEST_MAIN(TestMainWindowController)
#include "tst_mainwindowcontroller.moc"
