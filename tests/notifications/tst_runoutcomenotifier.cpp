/*
 * Checks what the user is told when a script run ends or cannot start, and what a click on that
 * notification opens. Real shell scripts are started through a ScriptExecutorManager, the result
 * is handed to a RunOutcomeNotifier, and what it sent is read back from a
 * RecordingNotificationService. Notifications arrive asynchronously, so several tests send a probe
 * last and look at the recorded calls only once it has been answered. The two tray tests drive
 * TarnwickAppDelegate and its status menu instead, down to the pane shown in the main window.
 * Script list and status bar are shared by the whole process, so init and cleanup reset them
 * around every test.
 */
#include "../app/AppTestEnvironment.h"
#include "EditScriptViewController.h"
#include "LogViewerViewController.h"
#include "MainWindowContoller.h"
#include "Preferences.h"
#include "RecordingNotificationService.h"
#include "RunOutcomeNotifier.h"
#include "ScriptExecutorManager.h"
#include "StatusItem.h"
#include "StatusMenuBuilder.h"
#include "TarnwickAppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QtTest>

using Setting = Preferences::RunEndNotifications;
// The data tables carry Setting values through QTest::addColumn and QFETCH, which store them in a
// QVariant and so need the type known to the meta-type system.
Q_DECLARE_METATYPE(Setting)

namespace {

// A record whose runs stay listed after their end.
ScriptPtr kept(const QString& name, const QString& content) {
    ScriptPtr script = Script::create(name, content, false);
    script->setKeepLog(true);
    return script;
}

// Takes every setter call without effect and reports empty values, so code that fills a tray item
// can run where no panel exists. Nothing set here can be read back, so tests look at the menu
// itself.
class NullItem : public StatusItem::PlatformItem {
public:
    QString buttonTitle() const override { return {}; }
    void setButtonTitle(const QString&) override {}
    QString buttonImage() const override { return {}; }
    void setButtonImage(const QString&, bool) override {}
    void setButtonTarget(QObject*, const QByteArray&) override {}
    void setMenu(QObject*) override {}
    void setBehavior(int) override {}
    void setVisible(bool) override {}
};

// Each request gets a new NullItem whose ownership passes to the caller through the unique_ptr.
// The bar keeps no list of them, which is why removal has nothing to do.
class NullBar : public StatusItem::StatusBar {
public:
    std::unique_ptr<StatusItem::PlatformItem> statusItem(int) override {
        return std::make_unique<NullItem>();
    }
    void removeStatusItem(StatusItem::PlatformItem&) override {}
};

// Starts the script as the status menu and the hot keys do, handing the start to the notifier.
RunningScriptPtr start(ScriptExecutorManager& executor, RunOutcomeNotifier& notifier,
                       const ScriptPtr& script) {
    // The result converts to false when the script could not be started. Both branches then reach
    // the notifier, and the return value is a null pointer for a failed start, which the callers
    // test for.
    const ExecutionResult result = executor.startExecution(script);
    if (result) {
        notifier.follow(result.runningScript(), script);
    } else {
        notifier.startFailed(script, result.error());
    }
    return result.runningScript();
}

// Everything the notifier asked the desktop for so far has reached it once this returns:
// a last notification through the same back-end comes after all of them.
quint32 probe(RunOutcomeNotifier& notifier) {
    // Empty until the reply comes, so that an answer of 0, which is what comes back when no
    // service is running, still counts as an answer.
    std::optional<quint32> answer;
    DesktopNotification n;
    n.summary = QStringLiteral("probe");
    notifier.notifications().show(n, [&answer](quint32 id) { answer = id; });
    // QTRY_VERIFY leaves its enclosing function with a plain return on failure, which would not
    // compile in a function returning quint32. The void lambda gives it something to return from;
    // after a timeout the test is marked as failed and probe still goes on to the next line.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000); }();
    return answer.value_or(0);
}

// Keeps the order of arrival and includes the probe, so comparing the whole list also proves that
// nothing extra was sent.
QStringList summaries(const RecordingNotificationService& service) {
    QStringList list;
    for (const auto& call : service.calls) {
        list << call.summary;
    }
    return list;
}

// Builds one script of the library as JSON text. Only the content is escaped, so a name passed
// here must hold no quote, backslash or line end.
QByteArray record(const QString& name, const QString& content, bool keepLog) {
    QString escaped = content;
    // Backslashes go first. Were they doubled last, the \n just written for a line end would
    // become \\n, which JSON reads as a backslash followed by the letter n.
    escaped.replace("\\", "\\\\").replace("\n", "\\n").replace("\"", "\\\"");
    // All four values go into a single arg call, which fills the places in one pass. With chained
    // calls, a %2 inside the content could be taken for a place to fill.
    return QString(R"({ "id": "%1", "name": "%2", "content": "%3", "keepLog": %4, )"
                   R"("language": "bash", "bookmark": null, "category": "" })")
        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), name, escaped,
             keepLog ? "true" : "false")
        .toUtf8();
}

} // namespace

class TestRunOutcomeNotifier : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lastLines_data();
    void lastLines();
    void runEnds_data();
    void runEnds();
    void startFailures_data();
    void startFailures();
    void withoutServiceNothingIsShownAndNothingFails();
    void clickOpensTheListedRunElseTheScript();
    void closedNotificationIsForgotten();
    void trayStartThatFailsIsToldAndItsClickShowsTheLog();
    void trayStartFailureIsToldAndItsClickShowsTheFailedRow();

private:
    std::unique_ptr<AppTestEnvironment> env;
};

void TestRunOutcomeNotifier::initTestCase() {
    // A failure here makes Qt Test skip all the test functions, so a missing bus gives one clear
    // message instead of a timeout in each test.
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
}

// Qt Test calls this before each test function and again before each row of a data table, so rows
// cannot see each other's scripts or preferences.
void TestRunOutcomeNotifier::init() {
    env = std::make_unique<AppTestEnvironment>();
    ScriptsManager::shared().scripts.set({});
    StatusItem::setSystemStatusBar(std::make_shared<NullBar>());
}

// Also runs after a test that stopped at a failed check. The shared script list is emptied and the
// bar taken away while the environment still exists; the environment goes last.
void TestRunOutcomeNotifier::cleanup() {
    ScriptsManager::shared().scripts.set({});
    StatusItem::setSystemStatusBar(nullptr);
    env.reset();
}

void TestRunOutcomeNotifier::lastLines_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("lines");
    QTest::newRow("empty") << ""
                           << "";
    // The second line holds two spaces: a line of white space alone counts as empty too.
    QTest::newRow("blank lines only") << "\n  \n\n"
                                      << "";
    QTest::newRow("fewer than five") << "a\nb\n"
                                     << "a\nb";
    // Seven lines have text, so 1 and 2 fall away. The blank line between 3 and 4 takes up none of
    // the five places and is not kept in the result.
    QTest::newRow("the last five non-empty") << "1\n2\n3\n\n4\n5\n6\n7\n\n"
                                             << "3\n4\n5\n6\n7";
    QTest::newRow("no line end at the end") << "x\ny"
                                            << "x\ny";
    // A carriage return starts the line again, as on a terminal, so only the text after the last
    // one counts: three states written to one line leave just the final one.
    QTest::newRow("progress shows its last state") << "copying 10%\rcopying 90%\rdone\n"
                                                   << "done";
    QTest::newRow("colours are dropped") << "\x1b[31merror:\x1b[0m disk full\n"
                                         << "error: disk full";
    // The text between the escape and the closing bell character belongs to the sequence. Dropping
    // the control characters alone would leave 0;title in front of the visible word.
    QTest::newRow("window title sequence dropped") << "\x1b]0;title\x07visible\n"
                                                   << "visible";
    // The result is 120 characters long: 119 from the line and the ellipsis as the last one.
    QTest::newRow("long line is cut") << QString(200, 'x') + "\n"
                                      << QString(119, 'x') + QString::fromUtf8("\u2026");
}

void TestRunOutcomeNotifier::lastLines() {
    QFETCH(QString, log);
    QFETCH(QString, lines);
    QCOMPARE(RunOutcomeNotifier::lastLines(log), lines);
}

// Crosses the ways a run can end with the notification settings. An empty summary stands for
// silence, and then body and icon are not looked at.
void TestRunOutcomeNotifier::runEnds_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QString>("summary"); // empty: no notification
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("icon");

    // Writes to both output streams, so the expected body shows that error output is quoted along
    // with normal output, in the order written.
    const QString failing = "#!/bin/sh\necho one\necho two >&2\nexit 3\n";
    const QString succeeding = "#!/bin/sh\necho all good\n";
    // The shell sends the signal to itself, so this end by a signal is one the user did not ask
    // for and counts as a failure. The last echo must not turn up in the body.
    const QString signalled = "#!/bin/sh\necho going\nkill -TERM $$\necho never\n";
    // The exec replaces the shell by sleep, so there is one process to stop and no child left
    // behind. The 30 seconds only have to outlast the stop.
    const QString waiting = "#!/bin/sh\necho waiting\nexec sleep 30\n";
    const QString failed = QString::fromUtf8("\u201Cjob\u201D failed");
    const QString error = "dialog-error";
    const QString own = "io.tarnwick.Tarnwick";

    QTest::newRow("failure, on failure") << failing << Setting::onFailure << false << failed
                                         << "Exited with status 3\none\ntwo" << error;
    QTest::newRow("failure, every end") << failing << Setting::onEveryEnd << false << failed
                                        << "Exited with status 3\none\ntwo" << error;
    QTest::newRow("failure, never") << failing << Setting::never << false << ""
                                    << ""
                                    << "";
    QTest::newRow("success, on failure") << succeeding << Setting::onFailure << false << ""
                                         << ""
                                         << "";
    QTest::newRow("success, every end")
        << succeeding << Setting::onEveryEnd << false
        << QString::fromUtf8("\u201Cjob\u201D finished") << "Exited with status 0\nall good" << own;
    QTest::newRow("success, never") << succeeding << Setting::never << false << ""
                                    << ""
                                    << "";
    QTest::newRow("signal, on failure") << signalled << Setting::onFailure << false << failed
                                        << "Stopped by signal 15 (SIGTERM)\ngoing" << error;
    QTest::newRow("signal, never") << signalled << Setting::never << false << ""
                                   << ""
                                   << "";
    // The user stopped it: no failure to tell, but an end.
    QTest::newRow("stopped by the user, on failure") << waiting << Setting::onFailure << true << ""
                                                     << ""
                                                     << "";
    // A stop by the user gets its own wording and the application's icon instead of the error
    // icon, and the body says Stopped without naming a signal.
    QTest::newRow("stopped by the user, every end")
        << waiting << Setting::onEveryEnd << true
        << QString::fromUtf8("\u201Cjob\u201D was stopped") << "Stopped\nwaiting" << own;
}

void TestRunOutcomeNotifier::runEnds() {
    QFETCH(QString, content);
    QFETCH(Setting, setting);
    QFETCH(bool, stop);
    QFETCH(QString, summary);
    QFETCH(QString, body);
    QFETCH(QString, icon);

    // Locals are destroyed in reverse order, so the notifier goes before the executor it was built
    // on, and the service outlives both.
    RecordingNotificationService service;
    QVERIFY(service.start());
    Preferences::setRunEndNotifications(setting);
    ScriptExecutorManager executor;
    RunOutcomeNotifier notifier(executor);
    auto script = Script::create("job", content, false);
    const RunningScriptPtr running = start(executor, notifier, script);
    QVERIFY(running);
    if (stop) {
        // Stopping earlier could end the shell before its echo, and the expected body has the word
        // waiting as its last line.
        QTRY_VERIFY(running->logs.value().contains("waiting"));
        executor.stop(running);
    }
    QTRY_VERIFY_WITH_TIMEOUT(running->hasEnded(), 10000);
    // Without this, an empty list could just mean that the notification had not arrived yet, and
    // the rows that expect silence would pass too easily.
    probe(notifier);

    if (summary.isEmpty()) {
        QCOMPARE(summaries(service), QStringList{"probe"});
        return;
    }
    QCOMPARE(summaries(service), (QStringList{summary, "probe"}));
    const auto& call = service.calls.first();
    QCOMPARE(call.body, body);
    QCOMPARE(call.icon, icon);
    // Actions are a flat list of key and label pairs. The key default, first here, is the one the
    // desktop reports when the notification itself is clicked.
    QCOMPARE(call.actions.value(0), QString("default"));
}

void TestRunOutcomeNotifier::startFailures_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<QString>("body"); // empty: no notification

    QTest::newRow("empty script") << "" << Setting::onFailure
                                  << "Could not start: The script is empty.";
    QTest::newRow("empty script, every end")
        << "" << Setting::onEveryEnd << "Could not start: The script is empty.";
    QTest::newRow("empty script, never") << "" << Setting::never << "";
    // The message names the interpreter's path alone; the argument -e after it is not taken as
    // part of the file name.
    QTest::newRow("missing interpreter")
        << "#!/nonexistent/tarnwick-interpreter -e\necho hi\n"
        << Setting::onFailure
        << "Could not start: The interpreter /nonexistent/tarnwick-interpreter named on the "
           "first line does not exist.";
    // A single space is not the empty script of the first rows: it gets past that check and is
    // turned down for having no #! line.
    QTest::newRow("no interpreter line")
        << " " << Setting::onFailure
        << "Could not start: This script has no interpreter line, such as #!/bin/sh, so it "
           "cannot be run.";
    // Here the kernel would look for a program whose name ends in the carriage return, so the
    // message names the line end as the cause rather than a missing file.
    QTest::newRow("Windows line ends")
        << "#!/bin/sh\r\necho hi\r\n"
        << Setting::onFailure
        << "Could not start: Its interpreter line ends in a carriage return (Windows line ends).";
}

void TestRunOutcomeNotifier::startFailures() {
    QFETCH(QString, content);
    QFETCH(Setting, setting);
    QFETCH(QString, body);

    RecordingNotificationService service;
    QVERIFY(service.start());
    Preferences::setRunEndNotifications(setting);
    ScriptExecutorManager executor;
    RunOutcomeNotifier notifier(executor);
    auto script = Script::create("job", content, false);
    QVERIFY(!start(executor, notifier, script));
    // Shown beside the runs, never as one.
    QVERIFY(executor.runningScripts.value().isEmpty());
    // Holds for the rows with the setting never as well: the setting decides about the
    // notification, while the failed start is recorded either way.
    QCOMPARE(executor.failedStarts.value().size(), 1);
    probe(notifier);

    if (body.isEmpty()) {
        QCOMPARE(summaries(service), QStringList{"probe"});
        return;
    }
    QCOMPARE(summaries(service),
             (QStringList{QString::fromUtf8("\u201Cjob\u201D could not start"), "probe"}));
    QCOMPARE(service.calls.first().body, body);
    QCOMPARE(service.calls.first().icon, QString("dialog-error"));
}

// No RecordingNotificationService is made here, so nothing takes the notifications. Both ways into
// the notifier, a run that fails and a script that cannot start, must cope with that.
void TestRunOutcomeNotifier::withoutServiceNothingIsShownAndNothingFails() {
    ScriptExecutorManager executor;
    RunOutcomeNotifier notifier(executor);
    bool opened = false;
    notifier.openRun = [&](const RunningScriptPtr&) { opened = true; };
    notifier.openScript = [&](const ScriptPtr&) { opened = true; };
    auto script = kept("job", "#!/bin/sh\nexit 1\n");
    const RunningScriptPtr running = start(executor, notifier, script);
    QVERIFY(running);
    QTRY_VERIFY(running->hasEnded());
    QVERIFY(!start(executor, notifier, Script::create("empty", "", false)));
    // Nothing was shown: the desktop answers no id, and the run stays listed as it was.
    QCOMPARE(probe(notifier), 0u);
    // The one entry is the kept run. The empty script adds nothing to this list.
    QCOMPARE(executor.runningScripts.value().size(), 1);
    QCOMPARE(*running->exitCode(), 1);
    QVERIFY(!opened);
}

void TestRunOutcomeNotifier::clickOpensTheListedRunElseTheScript() {
    RecordingNotificationService service;
    QVERIFY(service.start());
    ScriptExecutorManager executor;
    RunOutcomeNotifier notifier(executor);
    // Runs and scripts share QObject as a base, so one list can hold both in the order in which
    // they were opened.
    QList<std::shared_ptr<QObject>> opened;
    notifier.openRun = [&](const RunningScriptPtr& running) { opened << running; };
    notifier.openScript = [&](const ScriptPtr& script) { opened << script; };

    // Kept: the click opens the run.
    auto keptScript = kept("kept", "#!/bin/sh\nexit 4\n");
    const RunningScriptPtr keptRun = start(executor, notifier, keptScript);
    QVERIFY(keptRun);
    QTRY_VERIFY(keptRun->hasEnded());
    // Not kept: the entry goes at the end, so the click opens the script.
    auto dropped = Script::create("dropped", "#!/bin/sh\nexit 5\n", false);
    const RunningScriptPtr droppedRun = start(executor, notifier, dropped);
    QVERIFY(droppedRun);
    QTRY_VERIFY(droppedRun->hasEnded());
    // The entry of the dropped script may still be listed when hasEnded turns true, so the test
    // waits until only the kept run is left. A click before that could open the run.
    QTRY_COMPARE(executor.runningScripts.value().size(), 1);
    probe(notifier);
    // Indexes used below: 0 is the kept run, 1 the dropped one and 2 the probe.
    QCOMPARE(service.calls.size(), 3);

    // The later notification is clicked first, which shows that each id leads to its own run and
    // not simply to the latest or the oldest.
    service.click(service.calls.at(1).id);
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0), std::static_pointer_cast<QObject>(dropped));
    service.click(service.calls.at(0).id);
    QTRY_COMPARE(opened.size(), 2);
    QCOMPARE(opened.at(1), std::static_pointer_cast<QObject>(keptRun));

    // Once the log is deleted, its notification opens the script.
    service.click(service.calls.at(0).id); // a second click on the same one: already handled
    executor.remove(keptRun);
    auto again = kept("again", "#!/bin/sh\nexit 6\n");
    const RunningScriptPtr againRun = start(executor, notifier, again);
    QTRY_VERIFY(againRun->hasEnded());
    probe(notifier);
    executor.remove(againRun);
    // Index 3 is the run of the script named again, because the first probe took index 2. The
    // second probe follows at 4.
    service.click(service.calls.at(3).id);
    // A size of three also shows that the repeated click above opened nothing; otherwise its entry
    // would stand before this one.
    QTRY_COMPARE(opened.size(), 3);
    QCOMPARE(opened.at(2), std::static_pointer_cast<QObject>(again));
}

void TestRunOutcomeNotifier::closedNotificationIsForgotten() {
    RecordingNotificationService service;
    QVERIFY(service.start());
    ScriptExecutorManager executor;
    RunOutcomeNotifier notifier(executor);
    QList<std::shared_ptr<QObject>> opened;
    notifier.openRun = [&](const RunningScriptPtr& running) { opened << running; };
    notifier.openScript = [&](const ScriptPtr& script) { opened << script; };
    auto script = kept("job", "#!/bin/sh\nexit 2\n");
    const RunningScriptPtr first = start(executor, notifier, script);
    QTRY_VERIFY(first->hasEnded());
    const RunningScriptPtr second = start(executor, notifier, script);
    QTRY_VERIFY(second->hasEnded());
    probe(notifier);
    // Two runs of the same script give two notifications with ids of their own, and the probe
    // makes three.
    QCOMPARE(service.calls.size(), 3);
    // The first one is dismissed; a click reported for it afterwards opens nothing. The click
    // on the second follows on the same connection, so when it has been handled so has the
    // one before.
    service.close(service.calls.at(0).id);
    service.click(service.calls.at(0).id);
    service.click(service.calls.at(1).id);
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened.first(), std::static_pointer_cast<QObject>(second));
}

void TestRunOutcomeNotifier::trayStartThatFailsIsToldAndItsClickShowsTheLog() {
    // The library has to be on disk before the delegate launches, as the menu entry looked up
    // below comes from it.
    env->writeLibrary(
        "[" + record("Backup", "#!/bin/sh\necho copying\necho disk full >&2\nexit 3\n", true) +
        "]");
    RecordingNotificationService service;
    QVERIFY(service.start());
    TarnwickAppDelegate delegate;
    // Set before launching, since the window stays hidden at the start in this case. The later
    // check that it is visible then shows the effect of the click.
    delegate.trayAvailable = [] { return true; };
    delegate.applicationDidFinishLaunching();
    QWidget* window = delegate.mainWindowController();
    QVERIFY(window);
    QVERIFY(!window->isVisible());

    // Emitting the signal stands in for the user opening the menu, so that its entries are up to
    // date before they are read. The scripts come at its end, and last() is the only one.
    emit delegate.statusMenu()->aboutToShow();
    QAction* item = delegate.statusMenu()->actions().last();
    QCOMPARE(item->text(), QString("Backup"));
    item->trigger();
    QTRY_COMPARE(service.calls.size(), 1);
    // A copy, so it stays good even if a later call makes the list move its elements.
    const auto call = service.calls.first();
    QCOMPARE(call.summary, QString::fromUtf8("\u201C"
                                             "Backup"
                                             "\u201D failed"));
    QCOMPARE(call.body, QString("Exited with status 3\ncopying\ndisk full"));

    service.click(call.id);
    QTRY_VERIFY(window->isVisible());
    MainWindowContoller* controller = MainWindowContoller::of(window);
    QVERIFY(controller);
    // value(0) gives a null pointer for an empty list, so a missing run fails the next check
    // instead of crashing the test.
    const RunningScriptPtr running = delegate.executor().runningScripts.value().value(0);
    QVERIFY(running);
    QTRY_COMPARE(controller->selectedObject(), std::static_pointer_cast<QObject>(running));
    auto* pane = qobject_cast<LogViewerViewController*>(controller->contentPane());
    QVERIFY(pane);
    QCOMPARE(pane->runningScript(), running);
    QCOMPARE(pane->outcomeLabel()->text(), QString("Exited with status 3"));
}

void TestRunOutcomeNotifier::trayStartFailureIsToldAndItsClickShowsTheFailedRow() {
    // The script that works comes first, so the broken one is the last entry of the menu and has
    // index 1 in the script list, which the end of this test relies on.
    env->writeLibrary("[" + record("Other", "#!/bin/sh\necho hi\n", false) + "," +
                      record("Broken", "#!/nonexistent/tarnwick-shell\necho hi\n", false) + "]");
    RecordingNotificationService service;
    QVERIFY(service.start());
    TarnwickAppDelegate delegate;
    delegate.trayAvailable = [] { return true; };
    delegate.applicationDidFinishLaunching();
    QWidget* window = delegate.mainWindowController();
    QVERIFY(window);

    emit delegate.statusMenu()->aboutToShow();
    QAction* item = delegate.statusMenu()->actions().last();
    QCOMPARE(item->text(), QString("Broken"));
    item->trigger();
    QTRY_COMPARE(service.calls.size(), 1);
    QCOMPARE(service.calls.first().summary, QString::fromUtf8("\u201C"
                                                              "Broken"
                                                              "\u201D could not start"));
    // The notification and the log pane have to give the same reason, so both are compared with
    // this one text.
    const QString reason("The interpreter /nonexistent/tarnwick-shell named on the first line "
                         "does not exist.");
    QCOMPARE(service.calls.first().body, "Could not start: " + reason);

    // The click opens the row that shows the failure, with its reason as the log.
    service.click(service.calls.first().id);
    QTRY_VERIFY(window->isVisible());
    MainWindowContoller* controller = MainWindowContoller::of(window);
    QCOMPARE(delegate.executor().failedStarts.value().size(), 1);
    // A start that failed is held as a RunningScript too, which is how the log pane and the
    // sidebar selection can show it like a run.
    const RunningScriptPtr failed = delegate.executor().failedStarts.value().first();
    QTRY_COMPARE(controller->selectedObject(), std::static_pointer_cast<QObject>(failed));
    auto* pane = qobject_cast<LogViewerViewController*>(controller->contentPane());
    QVERIFY(pane);
    QCOMPARE(pane->runningScript(), failed);
    QCOMPARE(pane->outcomeLabel()->text(), "Could not start: " + reason);

    // Once the row is removed, a click on a later notification opens the script.
    delegate.executor().remove(failed);
    QVERIFY(delegate.executor().failedStarts.value().isEmpty());
    // Hidden again so that the wait for a visible window further down can only be met by the
    // second click.
    window->hide();
    emit delegate.statusMenu()->aboutToShow();
    // The entry is fetched anew after the signal instead of using item again, because opening the
    // menu may have replaced its actions.
    delegate.statusMenu()->actions().last()->trigger();
    QTRY_COMPARE(service.calls.size(), 2);
    // Removed before the click, so the notification has no row left to open and must fall back to
    // the script, shown in the editor pane.
    delegate.executor().remove(delegate.executor().failedStarts.value().value(0));
    service.click(service.calls.at(1).id);
    QTRY_VERIFY(window->isVisible());
    const ScriptPtr broken = delegate.scriptsManager().scripts.value().value(1);
    QCOMPARE(broken->name(), QString("Broken"));
    QTRY_COMPARE(controller->selectedObject(), std::static_pointer_cast<QObject>(broken));
    QVERIFY(qobject_cast<EditScriptViewController*>(controller->contentPane()));
}

// Supplies main with a QApplication, which the widgets need. The moc file has to be included at
// the end because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestRunOutcomeNotifier)
#include "tst_runoutcomenotifier.moc"
