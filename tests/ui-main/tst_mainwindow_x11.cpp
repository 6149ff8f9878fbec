#include "ContentPaneFactory.h"
#include "EditScriptViewController.h"
#include "HVCodeEditorTextView.h"
#include "HVOutlineView.h"
#include "LayoutCheck.h"
#include "LogViewerViewController.h"
#include "MainWindow.h"
#include "MainWindowContoller.h"
#include "MainWindowTestEnvironment.h"
#include "PictureConditions.h"
#include "RunOptionsSection.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"
#include "ScriptsManager.h"
#include "SidebarModel.h"
#include "SidebarViewController.h"
#include "WindowPinning.h"
#include "X11WindowPinning.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

namespace {

// Runs xprop and returns its output. The result is empty when the tool cannot be started or takes
// longer than five seconds, so callers that look for the absence of a text must first know that
// there was a reply.
QString xprop(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xprop"), arguments);
    if (!process.waitForFinished(5000)) {
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// xprop separates the atoms with commas. Looking for the name with its comma keeps a short name
// from matching the start of a longer one: "_NET_WM_STATE," is not found in
// "_NET_WM_STATE_ABOVE,".
bool windowManagerSupports(const char* atom) {
    return xprop({"-root", "_NET_SUPPORTED"}).contains(QLatin1String(atom) + QLatin1Char(','));
}

// The window manager's view of the window, as xprop reads it from the server: its state atoms
// and its workspace.
QString netWmState(WId window) {
    return xprop({"-id", QString::number(window), "_NET_WM_STATE", "_NET_WM_DESKTOP"});
}

// Above the others and on every workspace: "sticky" where the window manager has that state,
// the desktop "all" (0xFFFFFFFF) in any case.
bool hasPinnedStates(const QString& state) {
    // Asks for the sticky state only where the window manager lists it; elsewhere this part counts
    // as fulfilled and the desktop number alone has to show that the window is on every workspace.
    const bool sticky =
        !windowManagerSupports("_NET_WM_STATE_STICKY") || state.contains("_NET_WM_STATE_STICKY");
    return state.contains("_NET_WM_STATE_ABOVE") && sticky &&
           state.contains("_NET_WM_DESKTOP(CARDINAL) = 4294967295");
}

// Not the plain opposite of hasPinnedStates(): a window that is above the others but on one
// workspace fails both, so a half-finished change is never taken for either end state.
bool hasNeither(const QString& state) {
    return !state.contains("_NET_WM_STATE_ABOVE") && !state.contains("_NET_WM_STATE_STICKY") &&
           !state.contains("4294967295");
}

} // namespace

class TestMainWindowX11 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pinningSetsWindowManagerStates();
    void startsPinnedWhenThePreferenceIsOn();
    void dragWithinTheListReorders();
    void failedStartKeepsTheSidebarWidth();
    void narrowSidebarIsNotRestored();
    void screenshot_data();
    void screenshot();
    void forceStopPicture_data();
    void forceStopPicture();
    void runOptionsHaveRoom_data();
    void runOptionsHaveRoom();

private:
    // A new window controller over the store and executor, its window at 960×600 shown and
    // exposed (null when it was not exposed).
    MainWindow* openWindow(std::optional<QPoint> at = std::nullopt);

    // The order matters: members are destroyed from the last to the first, so the controller goes
    // before the executor and store it refers to, and the home folder goes last.
    std::unique_ptr<MainWindowTestEnvironment> env;
    std::unique_ptr<ScriptsManager> store;
    std::unique_ptr<ScriptExecutorManager> executor;
    std::unique_ptr<MainWindowContoller> controller;
};

MainWindow* TestMainWindowX11::openWindow(std::optional<QPoint> at) {
    controller = std::make_unique<MainWindowContoller>(*store, *executor);
    MainWindow* w = controller->window();
    w->resize(960, 600);
    if (at) {
        w->move(*at);
    }
    w->show();
    return QTest::qWaitForWindowExposed(w) ? w : nullptr;
}

void TestMainWindowX11::init() {
    // The window ids are handed to xprop and the states come from an X11 window manager, so
    // another platform plugin cannot serve here. A failure in init() keeps the test function from
    // running.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // As the application does on X11.
    WindowPinning::install(X11WindowPinning::create());
    QVERIFY(WindowPinning::installed());
    // The environment comes first, so that the store and the executor are built with the paths of
    // the private home.
    env = std::make_unique<MainWindowTestEnvironment>();
    store = std::make_unique<ScriptsManager>();
    executor = std::make_unique<ScriptExecutorManager>();
}

void TestMainWindowX11::cleanup() {
    // A script such as the endless heartbeat loop would otherwise go on after its test.
    for (const RunningScriptPtr& running : executor->runningScripts.value()) {
        executor->stop(running);
    }
    controller.reset();
    // deleteLater() leaves widgets waiting for the event loop. They are deleted here, while the
    // executor and the store that they may refer to still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    executor.reset();
    store.reset();
    env.reset();
}

void TestMainWindowX11::pinningSetsWindowManagerStates() {
    controller = std::make_unique<MainWindowContoller>(*store, *executor);
    MainWindow* w = controller->window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // hasNeither() also accepts an empty text, so wait for a real reply before trusting it.
    QTRY_VERIFY(!netWmState(w->winId()).isEmpty());
    QVERIFY(hasNeither(netWmState(w->winId())));

    QAction* pin = controller->toolbarItem(QStringLiteral("pinWindow"));
    pin->trigger();
    // The window manager answers in its own time, hence the repeated check. winId() is asked anew
    // each time, so that a native window remade by a flag change would be followed.
    QTRY_VERIFY2_WITH_TIMEOUT(hasPinnedStates(netWmState(w->winId())),
                              qPrintable(netWmState(w->winId())), 5000);
    // Still a normal top-level window otherwise: shown, not hidden by a flag change.
    QVERIFY(w->isVisible());

    pin->trigger();
    QTRY_VERIFY2_WITH_TIMEOUT(hasNeither(netWmState(w->winId())),
                              qPrintable(netWmState(w->winId())), 5000);

    // Changed from elsewhere, and kept across hiding and showing the window.
    UserDefaults::standard().setValue("MainWindowIsPinned", true);
    QTRY_VERIFY_WITH_TIMEOUT(hasPinnedStates(netWmState(w->winId())), 5000);
    w->hide();
    // Gives the hiding time to take effect before the window is shown again; without the pause the
    // two could run into each other.
    QTest::qWait(100);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTRY_VERIFY2_WITH_TIMEOUT(hasPinnedStates(netWmState(w->winId())),
                              qPrintable(netWmState(w->winId())), 5000);
    UserDefaults::standard().setValue("MainWindowIsPinned", false);
    QTRY_VERIFY_WITH_TIMEOUT(hasNeither(netWmState(w->winId())), 5000);
}

void TestMainWindowX11::startsPinnedWhenThePreferenceIsOn() {
    // Set before the controller exists, so that this covers the state read at start-up and not the
    // reaction to a later change.
    UserDefaults::standard().setValue("MainWindowIsPinned", true);
    controller = std::make_unique<MainWindowContoller>(*store, *executor);
    MainWindow* w = controller->window();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTRY_VERIFY2_WITH_TIMEOUT(hasPinnedStates(netWmState(w->winId())),
                              qPrintable(netWmState(w->winId())), 5000);
    QCOMPARE(controller->toolbarItem("pinWindow")->property("symbol").toString(),
             QStringLiteral("pin.fill"));
    UserDefaults::standard().setValue("MainWindowIsPinned", false);
}

// A real drag with the pointer (XTest through xdotool): the record at the top is dragged below
// the last one, which reorders the list; the store saves the new order by itself.
void TestMainWindowX11::dragWithinTheListReorders() {
    for (const char* name : {"First", "Second", "Third"}) {
        ScriptPtr s = Script::create(QString::fromUtf8(name), "#!/bin/sh\n", false);
        store->scripts.modify([&](ScriptList& list) { list.append(s); });
    }
    store->saveScripts();
    store->flushSaves();
    // The file as it is before the drag, to be compared with the one after it. The flush above
    // makes sure that it has been written.
    const QByteArray saved = MainWindowTestEnvironment::read(env->libraryFile());
    controller = std::make_unique<MainWindowContoller>(*store, *executor);
    MainWindow* w = controller->window();
    w->move(0, 0);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));

    HVOutlineView* view = controller->sidebar()->sourceListView();
    SidebarModel* model = controller->sidebar()->model();
    // Goes from the record to its node, its model index and its row rectangle. visualRect() counts
    // from the viewport, so the viewport does the mapping to the screen coordinates that xdotool
    // takes.
    auto globalCentre = [&](const ScriptPtr& s) {
        const QModelIndex at = model->index(controller->sidebar()->rootNode()->node(s.get()));
        return view->viewport()->mapToGlobal(view->visualRect(at).center());
    };
    const QPoint from = globalCentre(store->scripts.value().at(0));
    const QPoint last = globalCentre(store->scripts.value().at(2));
    const QPoint to(last.x(), last.y() + 7); // the lower half of the last row: after it

    // One xdotool run for the whole gesture: once the drag has begun, this thread sits in the
    // drag's own event loop until the button is released.
    QStringList gesture{"mousemove",
                        QString::number(from.x()),
                        QString::number(from.y()),
                        "sleep",
                        "0.2",
                        "mousedown",
                        "1",
                        "sleep",
                        "0.2"};
    // Qt starts a drag only after the pointer has moved some distance with the button down, and
    // the list needs further moves to find the drop place; one jump would not do. With 60 pixels
    // to go, step 3 is at 60 * 3 / 10 = 18, and step 10 lands exactly on the target.
    for (int step = 1; step <= 10; ++step) {
        const QPoint p = from + (to - from) * step / 10;
        gesture << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep"
                << "0.08";
    }
    // Lets the list handle the last move before the button is released, since the drop goes where
    // the drag was last seen.
    gesture << "sleep"
            << "0.3"
            << "mouseup"
            << "1";
    // Started without waiting for its end: the window can only react to the pointer while this
    // thread runs its event loop, which the repeated checks below do.
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), gesture);
    QVERIFY(xdotool.waitForStarted(5000));

    auto names = [this] {
        QStringList out;
        for (const ScriptPtr& s : store->scripts.value()) {
            out << s->name();
        }
        return out;
    };
    QTRY_COMPARE_WITH_TIMEOUT(names(), (QStringList{"Second", "Third", "First"}), 10000);
    // The list may be in its new order before xdotool has ended, and the exit code is valid only
    // after that.
    QTRY_VERIFY(xdotool.state() == QProcess::NotRunning);
    QCOMPARE(xdotool.exitCode(), 0);
    // False also when no save was ever scheduled; the comparison of the file's bytes below catches
    // that case.
    QTRY_VERIFY(!store->isSaveScheduled());
    store->flushSaves();
    const QByteArray after = MainWindowTestEnvironment::read(env->libraryFile());
    QVERIFY(after != saved);
    QVERIFY(after.indexOf("\"Third\"") < after.indexOf("\"First\""));
}

// A failed start's heading ("Could not start: …") is one long sentence: shown, it wraps in the
// log pane and leaves the sidebar as wide as it was, in the window and in the saved width.
void TestMainWindowX11::failedStartKeepsTheSidebarWidth() {
    const QString interpreter =
        QStringLiteral("/usr/bin/an-interpreter-that-is-not-installed-on-this-machine-at-all");
    QVERIFY(!QFileInfo::exists(interpreter));
    ScriptPtr broken = Script::create(QStringLiteral("Broken"), "#!" + interpreter + "\n", false);
    store->scripts.modify([&](ScriptList& list) { list.append(broken); });
    UserDefaults::standard().setValue(QStringLiteral("MainWindowSidebarWidth"), 280);
    MainWindow* w = openWindow();
    QVERIFY(w);
    SidebarViewController* sidebar = controller->sidebar();
    QTRY_COMPARE(sidebar->width(), 280);

    sidebar->select(broken.get());
    controller->toolbarItem(QStringLiteral("startScript"))->trigger();
    QCOMPARE(executor->failedStarts.value().size(), 1);
    sidebar->select(executor->failedStarts.value().first().get());
    auto* pane = qobject_cast<LogViewerViewController*>(controller->contentPane());
    QVERIFY(pane);
    QVERIFY(pane->outcomeLabel()->text().contains(interpreter));
    QTest::qWait(200); // layouts settle
    QCOMPARE(sidebar->width(), 280);
    QVERIFY(pane->outcomeLabel()->geometry().right() <= pane->width());
    QTRY_VERIFY2(LayoutCheck::problems(w).isEmpty(),
                 qPrintable(LayoutCheck::problems(w).join("; ")));

    w->hide(); // saves the frame and the sidebar's width
    QCOMPARE(UserDefaults::standard().value(QStringLiteral("MainWindowSidebarWidth")).toInt(), 280);
}

// A width saved narrower than the sidebar can sensibly be (by an older version, or by hand) is
// not restored: the window opens with the default width, and saves no narrow width again.
void TestMainWindowX11::narrowSidebarIsNotRestored() {
    UserDefaults::standard().setValue(QStringLiteral("MainWindowSidebarWidth"), 170);
    MainWindow* w = openWindow();
    QVERIFY(w);
    SidebarViewController* sidebar = controller->sidebar();
    QTRY_VERIFY(sidebar->width() >= MainWindowContoller::minimumSavedSidebarWidth);
    // Dragged narrower by the user, it is shown so but not kept below the minimum.
    QSplitter* split = w->findChild<QSplitter*>(QStringLiteral("splitViewController"));
    QVERIFY(split);
    split->setSizes({165, 960 - 165});
    QTRY_VERIFY(sidebar->width() < MainWindowContoller::minimumSavedSidebarWidth);
    w->hide();
    QCOMPARE(UserDefaults::standard().value(QStringLiteral("MainWindowSidebarWidth")).toInt(),
             MainWindowContoller::minimumSavedSidebarWidth);
}

void TestMainWindowX11::screenshot_data() {
    PictureConditions::addRows();
}

// The main window with its editor pane and two runs, in each condition: photographed (the
// pictures of the README and the guide) and its layout checked.
void TestMainWindowX11::screenshot() {
    QFETCH(QString, condition);
    const PictureConditions::Scope inForce(condition);
    const struct {
        const char* name;
        const char* category;
        const char* content;
        bool keepLog;
    } records[] = {
        {"Disk Usage", "System",
         "#!/bin/sh\n# The ten largest folders in the home folder\ndu -sh \"$HOME\"/* "
         "2>/dev/null | sort -rh | head -n 10\n",
         false},
        {"Backup Documents", "Files",
         "#!/bin/bash\nset -euo pipefail\n\nsource=\"$HOME/Documents\"\ntarget=\"/media/backup/"
         "documents-$(date +%F)\"\n\nmkdir -p \"$target\"\nrsync -a --info=progress2 \"$source/\" "
         "\"$target/\"\necho \"Backup written to $target\"\n",
         false},
        {"Watch Logs", "System",
         "#!/bin/sh\nwhile true; do\n  date '+%T  heartbeat'\n  sleep 1\ndone\n", true},
        {"Network Addresses", "Network", "#!/bin/sh\necho 'lo  UNKNOWN  127.0.0.1/8'\n", true},
        {"Clean Downloads", "Files",
         "#!/bin/sh\nfind \"$HOME/Downloads\" -mtime +30 -print -delete\n", false},
    };
    for (const auto& r : records) {
        ScriptPtr s =
            Script::create(QString::fromUtf8(r.name), QString::fromUtf8(r.content), false);
        s->setCategory(QString::fromUtf8(r.category));
        s->setKeepLog(r.keepLog);
        store->scripts.modify([&](ScriptList& list) { list.append(s); });
    }
    // Highlighting on (the application registers that default at start-up), no theme chosen: the
    // one that suits the palette.
    UserDefaults::standard().registerDefaults({{"UseSyntaxtHighlighting", true}});
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    controller = std::make_unique<MainWindowContoller>(*store, *executor);
    MainWindow* w = controller->window();
    QCOMPARE(w->windowTitle(), QStringLiteral("Tarnwick"));
    w->resize(960, 600);
    w->move(40, 40);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    // One run that ended with its log kept, one still running.
    const RunningScriptPtr ended =
        executor->startExecution(store->scripts.value().at(3)).runningScript();
    QVERIFY(ended);
    QTRY_VERIFY(!ended->isRunning());
    const RunningScriptPtr running =
        executor->startExecution(store->scripts.value().at(2)).runningScript();
    QVERIFY(running);
    QTRY_VERIFY(!running->logs.value().isEmpty());
    SidebarViewController* sidebar = controller->sidebar();
    sidebar->sourceListView()->expandAll();
    sidebar->select(store->scripts.value().at(1).get());
    QVERIFY(ContentPaneFactory::isEditor(controller->contentPane()));
    // The highlighter works beside the main thread: wait for its colours.
    auto* editor =
        qobject_cast<QPlainTextEdit*>(ContentPaneFactory::codeEditor(controller->contentPane()));
    QVERIFY(editor);
    QTRY_VERIFY_WITH_TIMEOUT(!editor->document()->firstBlock().layout()->formats().isEmpty(),
                             10000);
    QTest::qWait(100); // the last paint
    QTRY_VERIFY2(LayoutCheck::problems(w).isEmpty(),
                 qPrintable(LayoutCheck::problems(w).join("; ")));

    const QRect frame = w->frameGeometry();
    const QString out = QStringLiteral(SCREENSHOT_DIR) + "/main-window" + condition + ".png";
    QVERIFY(PictureConditions::photograph(frame, out));
    const QImage shot(out);
    QCOMPARE(shot.size(), frame.size());
    qInfo() << "screenshot written to" << out;
}

void TestMainWindowX11::forceStopPicture_data() {
    screenshot_data();
}

// A run that ignores its stop, once it can be forced: the labelled button and the heading, in
// each condition (photographed, layout checked).
void TestMainWindowX11::forceStopPicture() {
    QFETCH(QString, condition);
    const PictureConditions::Scope inForce(condition);
    executor->setStopDelays(200, 2000);
    ScriptPtr stubborn = Script::create(
        QStringLiteral("Stubborn"),
        "#!/bin/sh\ntrap 'echo ignored' INT\necho ready\nwhile :; do sleep 0.1; done\n", false);
    store->scripts.modify([&](ScriptList& list) { list.append(stubborn); });
    MainWindow* w = openWindow(QPoint(40, 40));
    QVERIFY(w);
    const RunningScriptPtr running = executor->startExecution(stubborn).runningScript();
    QVERIFY(running);
    QTRY_VERIFY(running->logs.value().contains("ready"));
    controller->sidebar()->select(running.get());
    QAction* stop = controller->toolbarItem(QStringLiteral("stopScript"));
    stop->trigger();
    QTRY_COMPARE(stop->text(), QString("Force Stop"));
    QTest::qWait(200);
    QTRY_VERIFY2(LayoutCheck::problems(w).isEmpty(),
                 qPrintable(LayoutCheck::problems(w).join("; ")));
    const QRect frame = w->frameGeometry();
    const QString out = QStringLiteral(SCREENSHOT_DIR) + "/force-stop" + condition + ".png";
    QVERIFY(PictureConditions::photograph(frame, out));
    stop->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(running->hasEnded(), 5000);
}

void TestMainWindowX11::runOptionsHaveRoom_data() {
    screenshot_data();
}

// Four parameters and four triggers, opened in a 960×600 window: every cell of the parameters
// is shown whole (a row just added too), all rows of both lists without scrolling them, and the
// options get the height they need up to three quarters of the editor's share.
void TestMainWindowX11::runOptionsHaveRoom() {
    QFETCH(QString, condition);
    const PictureConditions::Scope inForce(condition);
    ScriptOptionsStore options(env->dataDirectory() + "/ScriptOptions.json");
    executor->setOptionsStore(&options);
    ScriptPtr deploy = Script::create(QStringLiteral("Deploy"), "#!/bin/sh\necho deploy\n", false);
    store->scripts.modify([&](ScriptList& list) { list.append(deploy); });
    ScriptOptions many;
    many.id = deploy->id();
    const struct {
        const char* name;
        const char* label;
        ScriptParameter::Kind kind;
    } declared[] = {{"branch", "Branch to deploy", ScriptParameter::Kind::choice},
                    {"target", "Target host", ScriptParameter::Kind::text},
                    {"message", "Release message", ScriptParameter::Kind::multiLineText},
                    {"token", "API token", ScriptParameter::Kind::secret}};
    for (const auto& d : declared) {
        ScriptParameter parameter;
        parameter.name = QString::fromLatin1(d.name);
        parameter.label = QString::fromLatin1(d.label);
        parameter.kind = d.kind;
        if (d.kind == ScriptParameter::Kind::choice) {
            parameter.choices = QStringList{"main", "release", "hotfix"};
        }
        many.parameters.push_back(parameter);
    }
    for (int minutes : {5, 15, 30, 60}) {
        Trigger every;
        every.kind = Trigger::Kind::every;
        every.interval = minutes;
        many.triggers.push_back(every);
    }
    options.setOptions(many);
    MainWindow* w = openWindow(QPoint(40, 40));
    QVERIFY(w);
    controller->sidebar()->select(deploy.get());
    auto* pane = qobject_cast<EditScriptViewController*>(controller->contentPane());
    QVERIFY(pane);
    RunOptionsSection* section = pane->runOptionsSection();
    QTest::mouseClick(section->header(), Qt::LeftButton);
    QVERIFY(section->isOpen());
    QTest::qWait(200); // layouts settle

    auto* table = section->findChild<QTableWidget*>(QStringLiteral("parameterTable"));
    QVERIFY(table);
    auto* triggers = section->findChild<QListWidget*>(QStringLiteral("triggerList"));
    QVERIFY(triggers);
    const auto everythingShown = [&]() -> QString {
        const QFontMetrics metrics(table->font());
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                if (QWidget* cell = table->cellWidget(row, column)) {
                    if (cell->width() < cell->sizeHint().width()) {
                        return QStringLiteral("row %1: its kind is cut").arg(row + 1);
                    }
                } else if (const QTableWidgetItem* item = table->item(row, column)) {
                    if (table->columnWidth(column) < metrics.horizontalAdvance(item->text())) {
                        return QStringLiteral("row %1: \"%2\" is cut")
                            .arg(row + 1)
                            .arg(item->text());
                    }
                }
            }
        }
        if (table->verticalScrollBar()->maximum() > 0) {
            return QStringLiteral("the parameters scroll");
        }
        if (triggers->verticalScrollBar()->maximum() > 0) {
            return QStringLiteral("the triggers scroll");
        }
        return {};
    };
    QTRY_VERIFY2(everythingShown().isEmpty(), qPrintable(everythingShown()));
    QCOMPARE(triggers->count(), 4);
    auto* split = pane->findChild<QSplitter*>(QStringLiteral("editorOptionsSplitter"));
    QVERIFY(split);
    const int total = split->sizes().value(0) + split->sizes().value(1);
    QVERIFY2(section->height() >= std::min(section->neededHeight(), total * 3 / 4) - 2,
             qPrintable(QStringLiteral("%1 of %2").arg(section->height()).arg(total)));
    QVERIFY(pane->codeEditor()->height() >= total / 4 - split->handleWidth());
    QTRY_VERIFY2(LayoutCheck::problems(w).isEmpty(),
                 qPrintable(LayoutCheck::problems(w).join("; ")));
    const QRect frame = w->frameGeometry();
    const QString out = QStringLiteral(SCREENSHOT_DIR) + "/run-options" + condition + ".png";
    QVERIFY(PictureConditions::photograph(frame, out));

    // A row added is as readable at once, not after the script is selected again.
    auto* add = section->findChildren<QPushButton*>().value(0);
    for (QPushButton* button : section->findChildren<QPushButton*>()) {
        if (button->text() == "Add" && button->parent() == table->parent()) {
            add = button;
        }
    }
    QVERIFY(add && add->text() == "Add");
    add->click();
    QTest::keyClicks(table->focusWidget(), "environment_name");
    QTest::keyClick(table->focusWidget(), Qt::Key_Return);
    QCOMPARE(table->rowCount(), 5);
    QTRY_VERIFY2(everythingShown().isEmpty(), qPrintable(everythingShown()));
    executor->setOptionsStore(nullptr);
}

QTEST_MAIN(TestMainWindowX11)
#include "tst_mainwindow_x11.moc"
