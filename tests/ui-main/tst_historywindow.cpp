#include "EditScriptViewController.h"
#include "HistoryBrowser.h"
#include "HistoryBrowserModel.h"
#include "HistoryLogViewController.h"
#include "HistoryRun.h"
#include "HistorySection.h"
#include "LastRunsLine.h"
#include "LayoutCheck.h"
#include "MainWindow.h"
#include "MainWindowContoller.h"
#include "MainWindowTestEnvironment.h"
#include "ParameterDialog.h"
#include "ParameterPrompt.h"
#include "PictureConditions.h"
#include "RunDuration.h"
#include "RunHistory.h"
#include "RunHistoryStore.h"
#include "RunStateIcon.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"
#include "ScriptsManager.h"
#include "SidebarHeaderNode.h"
#include "SidebarItemDelegate.h"
#include "SidebarLinkNode.h"
#include "SidebarModel.h"
#include "SidebarViewController.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <sys/file.h>

// The window's side of the run history, with real runs through the real executor, recorded
// into a private XDG_STATE_HOME.
class TestHistoryWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sectionListsRunsNewestFirst();
    void aRestartListsWhatWasRecorded();
    void selectingARunShowsBothStreams();
    void outputTheHistoryDroppedIsMarkedInPlace();
    void aDamagedRecordSaysSo_data();
    void aDamagedRecordSaysSo();
    void runAgainStartsTheScriptWithItsArguments();
    void runAgainReusesParameterValues();
    void copyOutputPutsTheTextOnTheClipboard();
    void clearOneScriptFromItsMenu();
    void clearAllAsksFirst();
    void clearAllQuestionIsAsked();
    void lastRunLineLoadsAndSelectsTheRun();
    void lastRunText_data();
    void lastRunText();
    void aFailedRunOpensAtItsEnd_data();
    void aFailedRunOpensAtItsEnd();
    void sixtyRunsLeaveTheScriptsInView();
    void filterNarrowsTheHistory();
    void showAllListsAndFiltersEveryRun();
    void namesKeptAtALargerFont();
    void photograph();
    void photographBrowser_data();
    void photographBrowser();

private:
    // Runs a script `count` times, one after the other, to its end; waits until the section
    // lists the last.
    void runTimes(const ScriptPtr& script, int count);
    QModelIndex showAllRow() const;
    // The main window at 960×600, shown and exposed (null when it was not exposed).
    MainWindow* showWindow();
    ScriptPtr addScript(const QString& name, const QString& content);
    // Runs a script to its end, then waits until the section lists it; its run id.
    QString runToEnd(const ScriptPtr& script, const QStringList& arguments = {},
                     bool stopIt = false);
    void makeWindow();
    HistorySection* section() const { return controller->historySection(); }
    QStringList rowNames() const;
    QModelIndex rowOf(const QString& runId) const;

    std::unique_ptr<MainWindowTestEnvironment> env;
    std::unique_ptr<ScriptsManager> store;
    std::unique_ptr<ScriptExecutorManager> executor;
    std::unique_ptr<RunHistory> history;
    std::unique_ptr<MainWindowContoller> controller;
};

void TestHistoryWindow::init() {
    env = std::make_unique<MainWindowTestEnvironment>();
    qputenv("XDG_STATE_HOME", env->path(".local/state").toUtf8());
    store = std::make_unique<ScriptsManager>();
    executor = std::make_unique<ScriptExecutorManager>();
    makeWindow();
}

void TestHistoryWindow::makeWindow() {
    controller.reset();
    history.reset();
    history = std::make_unique<RunHistory>(RunHistoryStore::Limits{});
    QCOMPARE(history->folder(), env->path(".local/state/io.tarnwick.Tarnwick/runs"));
    history->attach(*executor);
    controller = std::make_unique<MainWindowContoller>(*store, *executor);
    controller->setErrorPresenter([](const AppError& e) { QFAIL(qPrintable(e.description)); });
    controller->setRunHistory(history.get());
    QVERIFY(section());
    QVERIFY(waitUntil([this] { return section()->isLoaded(); }));
}

void TestHistoryWindow::cleanup() {
    for (const RunningScriptPtr& running : executor->runningScripts.value()) {
        executor->stop(running);
    }
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    history.reset();
    executor.reset();
    store.reset();
    env.reset();
}

ScriptPtr TestHistoryWindow::addScript(const QString& name, const QString& content) {
    ScriptPtr record = Script::create(name, content, false);
    store->scripts.modify([&](ScriptList& list) { list.append(record); });
    return record;
}

QString TestHistoryWindow::runToEnd(const ScriptPtr& script, const QStringList& arguments,
                                    bool stopIt) {
    const ExecutionResult result =
        executor->start(StartRequest{script, RunOrigin::window, {}, arguments, {}});
    if (!result || !result.runningScript()) {
        return {};
    }
    const RunningScriptPtr running = result.runningScript();
    if (stopIt) {
        // Its first line tells that the shell runs the script.
        waitUntil([&] { return running->logs.value().contains("started"); });
        executor->stop(running);
    }
    if (!waitUntil([&] { return running->hasEnded(); })) {
        return {};
    }
    const QString id = running->id();
    waitUntil([&] { return rowOf(id).isValid(); });
    return id;
}

QStringList TestHistoryWindow::rowNames() const {
    QStringList names;
    for (const HistoryRunPtr& run : section()->runs()) {
        names << run->summary().scriptName;
    }
    return names;
}

QModelIndex TestHistoryWindow::rowOf(const QString& runId) const {
    SidebarViewController* sidebar = controller->sidebar();
    SidebarNode* header = section()->node();
    for (int i = 0; i < header->childCount(); ++i) {
        const auto run =
            std::dynamic_pointer_cast<HistoryRun>(header->child(i)->representedObject());
        if (run && run->id() == runId) {
            return sidebar->model()->index(header->child(i));
        }
    }
    return {};
}

void TestHistoryWindow::sectionListsRunsNewestFirst() {
    SidebarViewController* sidebar = controller->sidebar();
    // Right under Running Scripts, before Scripts.
    QCOMPARE(section()->node()->indexInParent(),
             sidebar->runningScriptsNode()->indexInParent() + 1);
    QCOMPARE(sidebar->model()->index(section()->node()).data().toString(), QString("History"));
    QVERIFY(section()->runs().isEmpty());

    const QString ok = runToEnd(addScript("Backup", "#!/bin/sh\necho saved\n"));
    const QString bad = runToEnd(addScript("Sync", "#!/bin/sh\necho oops >&2\nexit 3\n"));
    const QString stopped =
        runToEnd(addScript("Watch", "#!/bin/sh\necho started\nsleep 30\n"), {}, true);
    QVERIFY(!ok.isEmpty() && !bad.isEmpty() && !stopped.isEmpty());
    QCOMPARE(rowNames(), (QStringList{"Watch", "Sync", "Backup"}));

    struct Expected {
        QString id;
        QString name;
        QString description;
        RunOutcome::State state;
    };
    const QList<Expected> expected{
        {stopped, "Watch", "stopped by the user", RunOutcome::State::stopped},
        {bad, "Sync", "Exited with status 3", RunOutcome::State::failed},
        {ok, "Backup", "Succeeded", RunOutcome::State::succeeded},
    };
    const RunHistoryStore disk(history->folder());
    for (const Expected& e : expected) {
        const QModelIndex at = rowOf(e.id);
        QVERIFY(at.isValid());
        QCOMPARE(at.data(Qt::DisplayRole).toString(), e.name);
        QVERIFY2(at.data(Qt::AccessibleDescriptionRole).toString().contains(e.description),
                 qPrintable(at.data(Qt::AccessibleDescriptionRole).toString()));
        // The start in local time and the duration, as a running row shows them.
        const std::optional<RunSummary> summary = disk.find(e.id);
        QVERIFY(summary);
        const QString detail = at.data(SidebarModel::RunDetailRole).toString();
        QCOMPARE(detail, summary->start.toLocalTime().toString("HH:mm:ss") + " \u00b7 " +
                             RunDuration::text(summary->durationMilliseconds()));
        QVERIFY(at.data(Qt::ToolTipRole).toString().startsWith(e.name + "\nStarted at "));
        // The icon of the outcome: its disc's colour at the centre.
        const QImage icon = at.data(Qt::DecorationRole).value<QIcon>().pixmap(32, 32).toImage();
        const QImage reference = RunStateIcon::forState(e.state).pixmap(32, 32).toImage();
        QCOMPARE(icon, reference);
        QVERIFY(at.flags() & Qt::ItemIsSelectable);
    }
}

void TestHistoryWindow::aRestartListsWhatWasRecorded() {
    const ScriptPtr script = addScript("Nightly", "#!/bin/sh\necho night\n");
    const QString first = runToEnd(script);
    const QString second = runToEnd(script);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    makeWindow(); // a new history and window over the same folder, as after a restart
    QCOMPARE(section()->runs().size(), 2);
    QCOMPARE(section()->runs().at(0)->id(), second);
    QCOMPARE(section()->runs().at(1)->id(), first);
}

void TestHistoryWindow::selectingARunShowsBothStreams() {
    const QString id = runToEnd(addScript(
        "Mixed", "#!/bin/sh\necho to-output\nsleep 0.2\necho to-error >&2\nsleep 0.2\necho end\n"));
    QVERIFY(!id.isEmpty());
    controller->sidebar()->select(section()->runs().first().get());
    auto* pane = qobject_cast<HistoryLogViewController*>(controller->contentPane());
    QVERIFY(pane);
    QCOMPARE(pane->run()->id(), id);
    QVERIFY(waitUntil([pane] { return pane->isLoaded(); }));
    QCOMPARE(pane->outputText(), QString("to-output\nto-error\nend\n"));
    QVERIFY(pane->outputView()->isReadOnly());
    QCOMPARE(pane->titleLabel()->text(), QString("Mixed"));
    QVERIFY(pane->detailLabel()->text().startsWith("Succeeded"));
    QVERIFY(pane->detailLabel()->text().contains("from the window"));
    // Standard error in the red tint, standard output in the text's own colour.
    const QColor red = HistoryLogViewController::errorColour(pane->outputView()->palette());
    QTextDocument* document = pane->outputView()->document();
    const auto colourOf = [document](const QString& line) {
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            if (block.text() == line) {
                return block.begin().fragment().charFormat().foreground().color();
            }
        }
        return QColor();
    };
    QCOMPARE(colourOf("to-error"), red);
    QVERIFY(colourOf("to-output") != red);
    QVERIFY(colourOf("end") != red);
    QVERIFY(pane->copyOutputButton()->isEnabled());
}

void TestHistoryWindow::outputTheHistoryDroppedIsMarkedInPlace() {
    // The history's lock held as by a stuck process, and a queue of one byte: the first line
    // waits for the writer, the second has no room and is dropped; the third comes when the
    // queue is empty again.
    QVERIFY(QDir().mkpath(history->folder()));
    QFile lock(history->folder() + "/.lock");
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QCOMPARE(::flock(lock.handle(), LOCK_EX), 0);
    history->setQueueLimit(1);
    const QString go = env->path("go");
    const ScriptPtr script =
        addScript("Stuck", QStringLiteral("#!/bin/sh\necho first\nsleep 0.2\necho lost >&2\n"
                                          "while [ ! -e '%1' ]; do sleep 0.05; done\necho third\n")
                               .arg(go));
    const ExecutionResult result =
        executor->start(StartRequest{script, RunOrigin::window, {}, {}, {}});
    QVERIFY(result && result.runningScript());
    const RunningScriptPtr running = result.runningScript();
    QVERIFY(waitUntil([&] { return running->logs.value().contains("lost"); }));
    QCOMPARE(::flock(lock.handle(), LOCK_UN), 0);
    QVERIFY(waitUntil([&] { return history->queuedOutputBytes() == 0; }));
    QFile touched(go);
    QVERIFY(touched.open(QIODevice::WriteOnly));
    QVERIFY(waitUntil([&] { return running->hasEnded(); }));
    QVERIFY(waitUntil([&] { return rowOf(running->id()).isValid(); }));
    // The run itself lost nothing.
    QVERIFY(running->logs.value().contains("first\nlost\nthird\n"));

    controller->window()->setWindowTitle("Tarnwick");
    controller->window()->resize(900, 560);
    controller->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
    controller->sidebar()->select(section()->runs().first().get());
    auto* pane = qobject_cast<HistoryLogViewController*>(controller->contentPane());
    QVERIFY(pane);
    QVERIFY(waitUntil([pane] { return pane->isLoaded(); }));
    QCOMPARE(pane->outputText(),
             QString("first\n[5 bytes of standard error not recorded here: the history could not "
                     "keep up]\nthird\n"));
    QTest::qWait(300); // let the window manager and the paint settle before the picture
    QCOMPARE(QProcess::execute("import",
                               {"-window", "root", QStringLiteral(SCREENSHOT_DIR "/dropped.png")}),
             0);
}

void TestHistoryWindow::aDamagedRecordSaysSo_data() {
    photographBrowser_data();
}

// A record whose second frame claims 2 GiB: the pane shows the intact output and says that the
// rest cannot be read.
void TestHistoryWindow::aDamagedRecordSaysSo() {
    QFETCH(QString, condition);
    const QFont originalFont = QApplication::font();
    const QPalette originalPalette = QApplication::palette();
    if (condition == "-large") {
        QFont large = originalFont;
        large.setPointSizeF(originalFont.pointSizeF() * 1.5);
        QApplication::setFont(large);
    } else if (condition == "-dark") {
        QApplication::setPalette(LayoutCheck::darkPalette());
    }
    const auto restore = qScopeGuard([&] {
        QApplication::setFont(originalFont);
        QApplication::setPalette(originalPalette);
    });
    const QString id =
        runToEnd(addScript("Report", "#!/bin/sh\necho 'first part'\nsleep 0.1\necho 'second'\n"));
    QVERIFY(!id.isEmpty());
    QFile record(history->folder() + "/" + id + ".run");
    QVERIFY(record.open(QIODevice::ReadWrite));
    QByteArray bytes = record.readAll();
    const qsizetype frames = bytes.indexOf('\n', bytes.indexOf('\n') + 1) + 1;
    QCOMPARE(bytes.mid(frames + 5, 11), QByteArray("first part\n"));
    bytes.replace(frames + 16 + 1, 4, QByteArray("\xff\xff\xff\x7f", 4));
    QVERIFY(record.seek(0));
    record.write(bytes);
    record.close();

    controller->window()->setWindowTitle("Tarnwick");
    controller->window()->resize(900, 560);
    controller->window()->move(0, 0);
    controller->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
    controller->sidebar()->select(section()->runs().first().get());
    auto* pane = qobject_cast<HistoryLogViewController*>(controller->contentPane());
    QVERIFY(pane);
    QVERIFY(waitUntil([pane] { return pane->isLoaded(); }));
    QVERIFY2(pane->outputText().startsWith(
                 "first part\n[12 bytes of output were left out here]\n[The record is damaged, "
                 "so the output is shown only in part: "),
             qPrintable(pane->outputText()));
    QVERIFY(pane->outputText().contains(".damaged"));
    QTest::qWait(300); // let the window manager and the paint settle before the picture
    QTRY_VERIFY2(LayoutCheck::problems(controller->window()).isEmpty(),
                 qPrintable(LayoutCheck::problems(controller->window()).join("; ")));
    const QString out = QStringLiteral(SCREENSHOT_DIR "/damaged-record") + condition + ".png";
    QCOMPARE(
        QProcess::execute("import", {"-window", "root", "-crop", "900x560+0+0", "+repage", out}),
        0);
}

void TestHistoryWindow::runAgainStartsTheScriptWithItsArguments() {
    const ScriptPtr script = addScript("Echo", "#!/bin/sh\necho \"got [$4] [$5]\"\n");
    const QString id = runToEnd(script, {"a b", "c"});
    QVERIFY(!id.isEmpty());
    controller->sidebar()->select(section()->runs().first().get());
    auto* pane = qobject_cast<HistoryLogViewController*>(controller->contentPane());
    QVERIFY(pane);
    QVERIFY(pane->runAgainButton()->isEnabled());
    QVERIFY(pane->detailLabel()->text().contains("arguments: a b c"));
    const qsizetype before = executor->runningScripts.value().size();
    QTest::mouseClick(pane->runAgainButton(), Qt::LeftButton);
    QCOMPARE(executor->runningScripts.value().size(), before + 1);
    const RunningScriptPtr again = executor->runningScripts.value().last();
    QVERIFY(waitUntil([&] { return again->hasEnded(); }));
    QCOMPARE(again->logs.value(), QString("got [a b] [c]\n"));
    QVERIFY(waitUntil([&] { return rowOf(again->id()).isValid(); }));
    QCOMPARE(section()->runs().first()->id(), again->id());
    QCOMPARE(section()->runs().first()->summary().arguments, (QStringList{"a b", "c"}));

    // A script gone from the library cannot be run again.
    store->scripts.modify([](ScriptList& list) { list.clear(); });
    controller->sidebar()->select(section()->runs().first().get());
    pane = qobject_cast<HistoryLogViewController*>(controller->contentPane());
    QVERIFY(pane);
    QVERIFY(!pane->runAgainButton()->isEnabled());
}

void TestHistoryWindow::runAgainReusesParameterValues() {
    ScriptOptionsStore options(env->path("ScriptOptions.json"));
    executor->setOptionsStore(&options);
    const ScriptPtr script = addScript("Deploy", "#!/bin/sh\necho \"to $TARNWICK_PARAM_TARGET\"\n");
    ScriptOptions declared;
    declared.id = script->id();
    ScriptParameter target;
    target.name = "TARGET";
    declared.parameters.push_back(target);
    options.setOptions(declared);
    RunContext context = executor->contextFor(script, RunOrigin::window);
    context.parameters = {{"TARGET", "/srv/a", false}};
    const ExecutionResult first = executor->startExecution(script, context);
    QVERIFY(bool(first));
    QVERIFY(waitUntil([&] { return rowOf(first.runningScript()->id()).isValid(); }));
    controller->sidebar()->select(section()->runs().first().get());
    auto* pane = qobject_cast<HistoryLogViewController*>(controller->contentPane());
    QVERIFY(pane);
    QVERIFY(pane->detailLabel()->text().contains("parameters: TARGET=/srv/a"));
    QTest::mouseClick(pane->runAgainButton(), Qt::LeftButton);
    const RunningScriptPtr again = executor->runningScripts.value().last();
    QVERIFY(again != first.runningScript());
    QVERIFY(waitUntil([&] { return again->hasEnded(); }));
    QCOMPARE(again->logs.value(), QString("to /srv/a\n"));

    // A secret is never recorded: its form asks again, and nothing starts before it is filled.
    ScriptParameter secret;
    secret.name = "TOKEN";
    secret.kind = ScriptParameter::Kind::secret;
    declared.parameters.push_back(secret);
    options.setOptions(declared);
    const qsizetype runs = executor->runningScripts.value().size();
    QTest::mouseClick(pane->runAgainButton(), Qt::LeftButton);
    QDialog* form = ParameterPrompt::openForm(script->id());
    QVERIFY(form);
    QCOMPARE(executor->runningScripts.value().size(), runs);
    form->reject();
    executor->setOptionsStore(nullptr);
}

void TestHistoryWindow::copyOutputPutsTheTextOnTheClipboard() {
    QVERIFY(
        !runToEnd(addScript("Copy", "#!/bin/sh\necho line one\necho line two >&2\n")).isEmpty());
    QGuiApplication::clipboard()->setText("before");
    controller->sidebar()->select(section()->runs().first().get());
    auto* pane = qobject_cast<HistoryLogViewController*>(controller->contentPane());
    QVERIFY(pane);
    QVERIFY(waitUntil([pane] { return pane->isLoaded(); }));
    QTest::mouseClick(pane->copyOutputButton(), Qt::LeftButton);
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY2(copied.contains("line one\n") && copied.contains("line two\n"), qPrintable(copied));
    QCOMPARE(copied.size(), QString("line one\nline two\n").size());
}

void TestHistoryWindow::clearOneScriptFromItsMenu() {
    const ScriptPtr keep = addScript("Keep", "#!/bin/sh\necho k\n");
    const ScriptPtr drop = addScript("Drop", "#!/bin/sh\necho d\n");
    QVERIFY(!runToEnd(keep).isEmpty());
    QVERIFY(!runToEnd(drop).isEmpty());
    QVERIFY(!runToEnd(drop).isEmpty());
    QCOMPARE(rowNames(), (QStringList{"Drop", "Drop", "Keep"}));
    SidebarViewController* sidebar = controller->sidebar();
    // From the script's own row in the Scripts section.
    const QModelIndex scriptRow = sidebar->model()->index(sidebar->rootNode()->node(drop.get()));
    std::unique_ptr<QMenu> menu = sidebar->menu(scriptRow);
    QVERIFY(menu);
    QAction* clear = menu->findChild<QAction*>("clearScriptHistory");
    QVERIFY(clear);
    QCOMPARE(clear->text(), QString("Clear History of Drop"));
    QVERIFY(!menu->findChild<QAction*>("clearAllHistory"));
    clear->trigger();
    QVERIFY(waitUntil([this] { return rowNames() == QStringList{"Keep"}; }));
    QCOMPARE(RunHistoryStore(history->folder()).list().size(), 1);

    // From a run's row: the run's script, and everything.
    const QModelIndex runRow = rowOf(section()->runs().first()->id());
    menu = sidebar->menu(runRow);
    QVERIFY(menu);
    QCOMPARE(menu->findChild<QAction*>("clearScriptHistory")->text(),
             QString("Clear History of Keep"));
    QVERIFY(menu->findChild<QAction*>("clearAllHistory"));
}

void TestHistoryWindow::clearAllAsksFirst() {
    QVERIFY(!runToEnd(addScript("One", "#!/bin/sh\necho 1\n")).isEmpty());
    QVERIFY(!runToEnd(addScript("Two", "#!/bin/sh\necho 2\n")).isEmpty());
    SidebarViewController* sidebar = controller->sidebar();
    // The selected run's pane goes with it.
    sidebar->select(section()->runs().first().get());
    QVERIFY(qobject_cast<HistoryLogViewController*>(controller->contentPane()));
    int asked = 0;
    bool answer = false;
    section()->setConfirmation([&](QWidget*) {
        ++asked;
        return answer;
    });
    std::unique_ptr<QMenu> menu = sidebar->menu(sidebar->model()->index(section()->node()));
    QVERIFY(menu);
    QAction* all = menu->findChild<QAction*>("clearAllHistory");
    QVERIFY(all);
    QCOMPARE(all->text(), QString("Clear All History…"));
    all->trigger();
    QCOMPARE(asked, 1);
    history->waitUntilWritten();
    QCOMPARE(RunHistoryStore(history->folder()).list().size(), 2);
    answer = true;
    all->trigger();
    QCOMPARE(asked, 2);
    QVERIFY(waitUntil([this] { return section()->runs().isEmpty(); }));
    QVERIFY(RunHistoryStore(history->folder()).list().isEmpty());
    QVERIFY(!qobject_cast<HistoryLogViewController*>(controller->contentPane()));
}

// The real question: Cancel is its default; its destructive button clears.
void TestHistoryWindow::clearAllQuestionIsAsked() {
    QVERIFY(!runToEnd(addScript("Kept", "#!/bin/sh\necho 1\n")).isEmpty());
    // Answers the question once it is shown (the window manager maps it first).
    QTimer poll;
    poll.setInterval(50);
    QString button;
    QString asked;
    connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) {
                continue;
            }
            asked = box->text();
            for (QAbstractButton* b : box->buttons()) {
                if (b->text().remove('&') == button) {
                    b->click();
                }
            }
        }
    });
    poll.start();
    button = "Cancel";
    section()->clearAll();
    QCOMPARE(asked, QString("Remove the recorded runs of every script?"));
    history->waitUntilWritten();
    QCOMPARE(RunHistoryStore(history->folder()).list().size(), 1);
    asked.clear();
    button = "Clear All History";
    section()->clearAll();
    QVERIFY(!asked.isEmpty());
    QVERIFY(waitUntil([this] { return section()->runs().isEmpty(); }));
    QVERIFY(RunHistoryStore(history->folder()).list().isEmpty());
}

void TestHistoryWindow::lastRunLineLoadsAndSelectsTheRun() {
    const ScriptPtr script = addScript("Report", "#!/bin/sh\nexit 4\n");
    controller->sidebar()->select(script.get());
    auto* editor = qobject_cast<EditScriptViewController*>(controller->contentPane());
    QVERIFY(editor);
    LastRunsLine* line = editor->lastRunsLine();
    QVERIFY(waitUntil([line] { return line->isLoaded(); }));
    QCOMPARE(line->plainText(), QString("No runs recorded yet"));
    const QString id = runToEnd(script);
    QVERIFY(!id.isEmpty());
    // The pane follows the run's end.
    QVERIFY(waitUntil([&] { return line->lastRun() && line->lastRun()->id == id; }));
    QVERIFY2(line->plainText().startsWith("Last run just now: failed with status 4 after "),
             qPrintable(line->plainText()));
    QVERIFY(line->text().contains("<a href"));
    line->showRun();
    auto* pane = qobject_cast<HistoryLogViewController*>(controller->contentPane());
    QVERIFY(pane);
    QCOMPARE(pane->run()->id(), id);
    QCOMPARE(std::dynamic_pointer_cast<HistoryRun>(controller->sidebar()->selectedObject())->id(),
             id);
}

void TestHistoryWindow::lastRunText_data() {
    QTest::addColumn<qint64>("age");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("expected");
    QTest::newRow("just now, succeeded") << qint64(20) << qint64(4000) << "ok"
                                         << "Last run just now: succeeded in 4 s";
    QTest::newRow("minutes, failed") << qint64(5 * 60 + 10) << qint64(1200) << "status 3"
                                     << "Last run 5 min ago: failed with status 3 after 1 s";
    QTest::newRow("hours, stopped") << qint64(2 * 3600 + 59) << qint64(65000) << "stopped"
                                    << "Last run 2 h ago: stopped after 1 min 5 s";
    QTest::newRow("one day, timed out") << qint64(26 * 3600) << qint64(30000) << "timed out"
                                        << "Last run 1 day ago: timed out after 30 s";
    QTest::newRow("days, signal") << qint64(3 * 24 * 3600 + 5) << qint64(2000) << "signal"
                                  << "Last run 3 days ago: ended by SIGSEGV after 2 s";
    QTest::newRow("forced") << qint64(90) << qint64(7000) << "forced"
                            << "Last run 1 min ago: forced to stop after 7 s";
    QTest::newRow("unknown end")
        << qint64(4000) << qint64(0) << "unknown"
        << "Last run 1 h ago: its end is unknown (Tarnwick ended before it)";
}

void TestHistoryWindow::lastRunText() {
    QFETCH(qint64, age);
    QFETCH(qint64, duration);
    QFETCH(QString, outcome);
    QFETCH(QString, expected);
    const QDateTime now = QDateTime::currentDateTime();
    RunSummary summary;
    summary.start = now.addSecs(-age);
    summary.end = summary.start.addMSecs(duration);
    summary.exitCode = 0;
    if (outcome == "status 3") {
        summary.exitCode = 3;
    } else if (outcome == "stopped") {
        summary.exitCode.reset();
        summary.signal = 2;
        summary.stopped = true;
    } else if (outcome == "timed out") {
        summary.timedOut = true;
        summary.stopped = true;
    } else if (outcome == "signal") {
        summary.exitCode.reset();
        summary.signal = 11;
    } else if (outcome == "forced") {
        summary.stopped = summary.forced = true;
    } else if (outcome == "unknown") {
        summary.endUnknown = true;
    }
    QCOMPARE(HistoryRun::lastRunText(summary, now), expected);
}

void TestHistoryWindow::aFailedRunOpensAtItsEnd_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("atEnd");
    QTest::newRow("failed") << 3 << true;
    QTest::newRow("succeeded") << 0 << false;
}

// The error that ended a long run is at the end of its output: a failed run's record opens
// there, a run that succeeded at its start.
void TestHistoryWindow::aFailedRunOpensAtItsEnd() {
    QFETCH(int, status);
    QFETCH(bool, atEnd);
    const ScriptPtr script = addScript(
        "Long", QString("#!/bin/sh\nseq 1 400\necho 'the last words' >&2\nexit %1\n").arg(status));
    const QString id = runToEnd(script);
    QVERIFY(!id.isEmpty());
    controller->window()->resize(900, 560);
    controller->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
    controller->sidebar()->select(section()->runs().first().get());
    auto* pane = qobject_cast<HistoryLogViewController*>(controller->contentPane());
    QVERIFY(pane);
    QVERIFY(waitUntil([pane] { return pane->isLoaded(); }));
    QScrollBar* bar = pane->outputView()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    if (atEnd) {
        QTRY_COMPARE(bar->value(), bar->maximum());
    } else {
        QCOMPARE(bar->value(), 0);
    }
}

void TestHistoryWindow::runTimes(const ScriptPtr& script, int count) {
    QString last;
    for (int i = 0; i < count; ++i) {
        const ExecutionResult result =
            executor->start(StartRequest{script, RunOrigin::window, {}, {}, {}});
        QVERIFY(result && result.runningScript());
        const RunningScriptPtr running = result.runningScript();
        QVERIFY(waitUntil([&] { return running->hasEnded(); }));
        last = running->id();
    }
    QVERIFY(waitUntil([&] { return rowOf(last).isValid(); }));
}

MainWindow* TestHistoryWindow::showWindow() {
    MainWindow* w = controller->window();
    w->resize(960, 600);
    w->show();
    return QTest::qWaitForWindowExposed(w) ? w : nullptr;
}

QModelIndex TestHistoryWindow::showAllRow() const {
    SidebarNode* header = section()->node();
    for (int i = 0; i < header->childCount(); ++i) {
        if (dynamic_cast<SidebarLinkNode*>(header->child(i))) {
            return controller->sidebar()->model()->index(header->child(i));
        }
    }
    return {};
}

// A week of runs (60 recorded) leaves the user's scripts in view in a 960×600 window: the
// section lists the newest few, then "Show All…".
void TestHistoryWindow::sixtyRunsLeaveTheScriptsInView() {
    const ScriptPtr tick = addScript("Every minute", "#!/bin/sh\ntrue\n");
    const ScriptPtr other = addScript("Backup home", "#!/bin/sh\necho saved\n");
    runTimes(tick, 60);
    QCOMPARE(section()->runs().size(), HistorySection::shownRuns);
    const QModelIndex more = showAllRow();
    QVERIFY(more.isValid());
    QCOMPARE(more.data().toString(), QString("Show All\u2026"));
    QVERIFY(!(more.flags() & Qt::ItemIsSelectable));

    MainWindow* w = showWindow();
    QVERIFY(w);
    SidebarViewController* sidebar = controller->sidebar();
    HVOutlineView* view = sidebar->sourceListView();
    QVERIFY(view->isExpanded(sidebar->model()->index(section()->node())));
    const QModelIndex script = sidebar->model()->index(sidebar->rootNode()->node(other.get()));
    QVERIFY(script.isValid());
    QTRY_VERIFY(view->visualRect(script).isValid());
    QVERIFY2(view->viewport()->rect().contains(view->visualRect(script)),
             "the scripts are below the bottom of the window");
}

// The sidebar's filter narrows History to the runs of the scripts it admits (also runs older
// than the rows shown without it), closes the section when none matches, and leaves it as
// before when cleared.
void TestHistoryWindow::filterNarrowsTheHistory() {
    const ScriptPtr sync = addScript("Sync notes", "#!/bin/sh\ntrue\n");
    const ScriptPtr tick = addScript("Every minute", "#!/bin/sh\ntrue\n");
    runTimes(sync, 2);
    runTimes(tick, 12); // the Sync runs are now older than the rows shown
    QVERIFY(!rowNames().contains("Sync notes"));
    SidebarViewController* sidebar = controller->sidebar();
    HVOutlineView* view = sidebar->sourceListView();
    const QModelIndex header = sidebar->model()->index(section()->node());

    sidebar->filterField()->setText("sync");
    QCOMPARE(rowNames(), (QStringList{"Sync notes", "Sync notes"}));
    QVERIFY(view->isExpanded(header));
    sidebar->filterField()->setText("nothing matches this");
    QVERIFY(rowNames().isEmpty());
    QVERIFY(!view->isExpanded(header));
    sidebar->filterField()->clear();
    QCOMPARE(rowNames().size(), HistorySection::shownRuns);
    QVERIFY(view->isExpanded(header));
    QCOMPARE(rowNames().first(), QString("Every minute"));

    // Closed by the user before filtering, closed again after.
    view->collapse(header);
    sidebar->filterField()->setText("sync");
    QVERIFY(view->isExpanded(header));
    sidebar->filterField()->clear();
    QVERIFY(!view->isExpanded(header));
}

// "Show All…" opens the window listing every recorded run; it narrows by name, outcome and
// date, and a run chosen there is selected in the main window.
void TestHistoryWindow::showAllListsAndFiltersEveryRun() {
    const ScriptPtr good = addScript("Backup home", "#!/bin/sh\necho saved\n");
    const ScriptPtr bad = addScript("Sync notes", "#!/bin/sh\necho oops >&2\nexit 3\n");
    runTimes(bad, 3);
    runTimes(good, 12);
    MainWindow* w = showWindow();
    QVERIFY(w);
    HVOutlineView* view = controller->sidebar()->sourceListView();
    const QModelIndex more = showAllRow();
    view->scrollTo(more);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(more).center());
    HistoryBrowser* browser = controller->historyBrowser();
    QVERIFY(browser);
    QVERIFY(QTest::qWaitForWindowExposed(browser));
    QVERIFY(waitUntil([browser] { return browser->isLoaded(); }));
    HistoryBrowserModel* rows = browser->model();
    QCOMPARE(rows->rowCount(), 15);
    QCOMPARE(browser->countLabel()->text(), QString("15 runs recorded"));
    QCOMPARE(rows->index(0, HistoryBrowserModel::scriptColumn).data().toString(),
             QString("Backup home"));

    browser->outcomeChoice()->setCurrentIndex(
        browser->outcomeChoice()->findData(int(HistoryQuery::Outcome::failed)));
    QCOMPARE(rows->rowCount(), 3);
    QCOMPARE(rows->index(0, HistoryBrowserModel::outcomeColumn).data().toString(),
             QString("Exited with status 3"));
    QCOMPARE(browser->countLabel()->text(), QString("3 of 15 runs"));
    browser->textField()->setText("backup");
    QCOMPARE(rows->rowCount(), 0);
    browser->outcomeChoice()->setCurrentIndex(0);
    QCOMPARE(rows->rowCount(), 12);
    browser->periodChoice()->setCurrentIndex(browser->periodChoice()->findData(0)); // today
    QCOMPARE(rows->rowCount(), 12);

    // A new run is listed as it is recorded.
    runTimes(good, 1);
    QVERIFY(waitUntil([rows] { return rows->rowCount() == 13; }));

    // Enter on a run selects it in the main window, among the History rows.
    browser->textField()->clear();
    browser->outcomeChoice()->setCurrentIndex(
        browser->outcomeChoice()->findData(int(HistoryQuery::Outcome::failed)));
    const QString chosen = rows->summaryAt(2)->id; // the oldest run, not among the rows shown
    QVERIFY(!rowOf(chosen).isValid());
    browser->listView()->setFocus();
    browser->listView()->setCurrentIndex(rows->index(2, 0));
    QTest::keyClick(browser->listView(), Qt::Key_Return);
    const auto selected = std::dynamic_pointer_cast<HistoryRun>(controller->selectedObject());
    QVERIFY(selected);
    QCOMPARE(selected->id(), chosen);
    QVERIFY(rowOf(chosen).isValid());
}

// With a font half as large again, the History rows keep their scripts' names whole in the
// default sidebar: the time gives way.
void TestHistoryWindow::namesKeptAtALargerFont() {
    const PictureConditions::Scope larger(QStringLiteral("-large"));
    const ScriptPtr one = addScript("Backup Documents", "#!/bin/sh\ntrue\n");
    const ScriptPtr two = addScript("Network Addresses", "#!/bin/sh\ntrue\n");
    runTimes(one, 3);
    runTimes(two, 3);
    MainWindow* w = showWindow();
    QVERIFY(w);
    HVOutlineView* view = controller->sidebar()->sourceListView();
    const QFontMetrics metrics(view->font());
    SidebarNode* header = section()->node();
    int checked = 0;
    for (int i = 0; i < header->childCount(); ++i) {
        const QModelIndex at = controller->sidebar()->model()->index(header->child(i));
        const QString detail = at.data(SidebarModel::RunDetailRole).toString();
        if (detail.isEmpty()) {
            continue; // "Show All…"
        }
        const QString name = at.data().toString();
        // The room the row's text has: its width less the icon and the indentation.
        const int width = view->visualRect(at).width() - view->iconSize().width() - 12;
        QVERIFY2(metrics.horizontalAdvance(name) < width, "the sidebar is too narrow to tell");
        const SidebarItemDelegate::DetailTexts shown =
            SidebarItemDelegate::fitDetail(metrics, name, detail, width);
        QCOMPARE(shown.name, name);
        ++checked;
    }
    QCOMPARE(checked, 6);
    // A name longer than the row is shortened, and then no time is shown.
    const SidebarItemDelegate::DetailTexts longName =
        SidebarItemDelegate::fitDetail(metrics, QString(80, 'W'), "17:12:00 \u00b7 31 s", 200);
    QVERIFY(longName.name.endsWith(QChar(0x2026)));
    QVERIFY(longName.detail.isEmpty());
    // With room for both, both are whole.
    const SidebarItemDelegate::DetailTexts both =
        SidebarItemDelegate::fitDetail(metrics, "Sync", "17:12:00 \u00b7 31 s", 2000);
    QCOMPARE(both.name, QString("Sync"));
    QCOMPARE(both.detail, QString("17:12:00 \u00b7 31 s"));
}

// The window with the section and a selected run, for the user guide.
void TestHistoryWindow::photograph() {
    const QString out = QStringLiteral(SCREENSHOT_DIR "/history.png");
    QFile::remove(out);
    const ScriptPtr backup = addScript(
        "Backup home", "#!/bin/sh\necho 'rsync: 1,204 files'\necho 'sent 3.2 MB'\necho done\n");
    const ScriptPtr sync = addScript(
        "Sync notes",
        "#!/bin/sh\necho 'pulling notes'\nsleep 0.2\necho 'fatal: remote not reachable' >&2\n"
        "sleep 0.2\necho 'giving up'\nexit 128\n");
    const ScriptPtr clean = addScript("Clean downloads", "#!/bin/sh\necho 'removed 12 files'\n");
    QVERIFY(!runToEnd(backup).isEmpty());
    QVERIFY(!runToEnd(clean).isEmpty());
    QVERIFY(!runToEnd(sync).isEmpty());
    controller->window()->setWindowTitle("Tarnwick");
    controller->window()->resize(900, 560);
    controller->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
    controller->sidebar()->select(section()->runs().first().get());
    auto* pane = qobject_cast<HistoryLogViewController*>(controller->contentPane());
    QVERIFY(pane);
    QVERIFY(waitUntil([pane] { return pane->isLoaded(); }));
    QTest::qWait(300); // let the window manager and the paint settle before the picture
    QVERIFY(QProcess::execute("import", {"-window", "root", out}) == 0);
    // The picture shows the run's standard error in its tint.
    QImage picture(out);
    QVERIFY(!picture.isNull());
    const QColor red = HistoryLogViewController::errorColour(pane->outputView()->palette());
    bool tinted = false;
    for (int y = 0; y < picture.height() && !tinted; ++y) {
        for (int x = 0; x < picture.width() && !tinted; ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            tinted = std::abs(pixel.red() - red.red()) < 12 &&
                     std::abs(pixel.green() - red.green()) < 12 &&
                     std::abs(pixel.blue() - red.blue()) < 12;
        }
    }
    QVERIFY(tinted);

    // The script's pane with its "Last run" line.
    controller->sidebar()->select(sync.get());
    auto* editor = qobject_cast<EditScriptViewController*>(controller->contentPane());
    QVERIFY(editor);
    QVERIFY(waitUntil([editor] { return editor->lastRunsLine()->lastRun().has_value(); }));
    QVERIFY(editor->lastRunsLine()->isVisible());
    QTest::qWait(300); // as above
    QVERIFY(QProcess::execute("import",
                              {"-window", "root", SCREENSHOT_DIR "/history-last-run.png"}) == 0);
}

void TestHistoryWindow::photographBrowser_data() {
    PictureConditions::addRows();
}

// The sidebar's History rows with "Show All…" and the window of every run, in each condition:
// photographed for the guide and their layout checked.
void TestHistoryWindow::photographBrowser() {
    QFETCH(QString, condition);
    const PictureConditions::Scope inForce(condition);
    runTimes(addScript("Sync notes", "#!/bin/sh\necho 'fatal: no remote' >&2\nexit 128\n"), 2);
    runTimes(addScript("Backup home", "#!/bin/sh\necho saved\n"), 4);
    runTimes(addScript("Every minute", "#!/bin/sh\ntrue\n"), 8);
    MainWindow* w = controller->window();
    w->setWindowTitle("Tarnwick");
    w->resize(960, 600);
    w->move(0, 0);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    controller->showHistoryBrowser();
    HistoryBrowser* browser = controller->historyBrowser();
    QVERIFY(QTest::qWaitForWindowExposed(browser));
    QVERIFY(waitUntil([browser] { return browser->isLoaded(); }));
    browser->move(420, 120);
    QTest::qWait(300); // the window manager and the paint settle
    QTRY_VERIFY2(LayoutCheck::problems(w).isEmpty(),
                 qPrintable(LayoutCheck::problems(w).join("; ")));
    QTRY_VERIFY2(LayoutCheck::problems(browser).isEmpty(),
                 qPrintable(LayoutCheck::problems(browser).join("; ")));
    const QString out = QStringLiteral(SCREENSHOT_DIR "/history-browser") + condition + ".png";
    QVERIFY(QProcess::execute("import",
                              {"-window", "root", "-crop", "1240x720+0+0", "+repage", out}) == 0);
    QVERIFY(!QImage(out).isNull());
}

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
