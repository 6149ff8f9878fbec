/*
 * Checks how the state of a run is put into words, colours and rows: duration texts, outcome
 * texts, the label and icon of the log pane, and the sidebar. Some tests set the state on a
 * RunningScript by hand, which reaches cases that are hard to produce with a process; others run
 * real scripts through a ScriptExecutorManager. RunOutcome::of derives the state from what the run
 * has recorded, and the views are expected to change with it. Icons are compared by the colour of
 * a pixel, and at the end the drawn sidebar is searched for the same colours.
 */
#include "../ui-main/MainWindowTestEnvironment.h"
#include "HVOutlineView.h"
#include "LogViewerViewController.h"
#include "RunDuration.h"
#include "RunOutcome.h"
#include "RunStateIcon.h"
#include "RunningScript.h"
#include "ScriptExecutorManager.h"
#include "SidebarHeaderNode.h"
#include "SidebarModel.h"
#include "SidebarViewController.h"

#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <QtTest>
#include <optional>

using State = RunOutcome::State;
// Both types are columns of the data tables below, which keep their values in a QVariant.
Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// A record whose runs stay listed after their end.
ScriptPtr kept(const QString& name, const QString& content) {
    ScriptPtr script = Script::create(name, content, false);
    script->setKeepLog(true);
    return script;
}

// The colour of the icon's disc, left of its mark.
QColor discColour(const QIcon& icon) {
    // Drawn at 16 by 16 with a ratio of 1.0, so the point means the same on every screen: close to
    // the left edge at half height, where the mark in the middle does not reach.
    return icon.pixmap(QSize(16, 16), 1.0).toImage().pixelColor(2, 8);
}

// How many pixels of the rectangle of a picture have about this colour.
int pixelsOf(const QImage& image, const QRect& rect, const QColor& colour) {
    // Both loops include the last row and column, as bottom() and right() of a QRect still lie
    // inside it. The rectangle must lie within the image.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may differ by up to 23, which allows for blending at the edges: for a
            // red of 200, 223 still counts and 224 does not.
            if (qAbs(c.red() - colour.red()) < 24 && qAbs(c.green() - colour.green()) < 24 &&
                qAbs(c.blue() - colour.blue()) < 24) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

class TestRunOutcomeViews : public QObject {
    Q_OBJECT
private slots:
    void durationTexts_data() {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("under a second") << qint64(999) << "0 s";
        // Parts of a second are cut off, not rounded: 2400 ms gives 2 s, and 59999 ms below stays
        // at 59 s instead of becoming a minute.
        QTest::newRow("seconds") << qint64(2400) << "2 s";
        QTest::newRow("just under a minute") << qint64(59999) << "59 s";
        QTest::newRow("a minute") << qint64(60000) << "1 min";
        QTest::newRow("minutes and seconds") << qint64(64000) << "1 min 4 s";
        QTest::newRow("an hour") << qint64(3600000) << "1 h";
        // 3723000 ms is one hour, two minutes and three seconds. From an hour on the seconds are
        // left out, and a part that is zero is not written, as the rows for a full minute and a
        // full hour show.
        QTest::newRow("hours and minutes") << qint64(3723000) << "1 h 2 min";
        // An end before the start gives a negative time, which is shown as zero.
        QTest::newRow("a clock set back") << qint64(-5000) << "0 s";
    }
    void durationTexts() {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, text);
        QCOMPARE(RunDuration::text(milliseconds), text);
    }

    void init();
    void cleanup();
    void outcomeTexts_data();
    void outcomeTexts();
    void startFailureText();
    void labelFollowsTheRun_data();
    void labelFollowsTheRun();
    void labelOfARealRun();
    void iconsAreTellApart();
    void sidebarRowsCarryTheStateIcon();

private:
    std::unique_ptr<MainWindowTestEnvironment> env;
};

void TestRunOutcomeViews::init() {
    // Made anew for every test and every data row, so nothing is carried over from one to the
    // next.
    env = std::make_unique<MainWindowTestEnvironment>();
}

void TestRunOutcomeViews::cleanup() {
    env.reset();
}

// Each row sets either an exit code or a signal, not both, as a process ends in one of these two
// ways. A forced stop appears only together with a stop.
void TestRunOutcomeViews::outcomeTexts_data() {
    QTest::addColumn<std::optional<int>>("exitCode");
    QTest::addColumn<std::optional<int>>("signal");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("forced");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("text");
    const std::optional<int> none;
    QTest::newRow("status 0") << std::optional(0) << none << false << false << State::succeeded
                              << "Exited with status 0";
    QTest::newRow("status 3") << std::optional(3) << none << false << false << State::failed
                              << "Exited with status 3";
    // Whatever the status after a stop, the run was stopped, not failed.
    QTest::newRow("status 130 after a stop")
        << std::optional(130) << none << true << false << State::stopped << "Stopped";
    QTest::newRow("status 0 after a stop")
        << std::optional(0) << none << true << false << State::stopped << "Stopped";
    QTest::newRow("SIGINT after a stop")
        << none << std::optional(2) << true << false << State::stopped << "Stopped";
    // The same signal as in the row above. Only the missing stop request makes it a failure, and
    // only then is the signal named.
    QTest::newRow("SIGINT from elsewhere") << none << std::optional(2) << false << false
                                           << State::failed << "Stopped by signal 2 (SIGINT)";
    QTest::newRow("SIGKILL after a forced stop")
        << none << std::optional(9) << true << true << State::killed << "Killed";
    QTest::newRow("status 143 after a forced stop")
        << std::optional(143) << none << true << true << State::killed << "Killed";
    // Differs from the forced stop with the same signal in the requests alone: nobody asked for
    // this end, so it is failed and not killed.
    QTest::newRow("SIGKILL") << none << std::optional(9) << false << false << State::failed
                             << "Stopped by signal 9 (SIGKILL)";
    QTest::newRow("SIGSEGV") << none << std::optional(11) << false << false << State::failed
                             << "Stopped by signal 11 (SIGSEGV)";
    // No name is known for 200, so the part in brackets is left out.
    QTest::newRow("a signal without a name")
        << none << std::optional(200) << false << false << State::failed << "Stopped by signal 200";
}

// Leads one run through its states in the order a real one takes them: running, stopping if a stop
// was asked for, and then the end. The state is read afresh after each step, since RunOutcome::of
// is called anew each time.
void TestRunOutcomeViews::outcomeTexts() {
    QFETCH(std::optional<int>, exitCode);
    QFETCH(std::optional<int>, signal);
    QFETCH(bool, stopped);
    QFETCH(bool, forced);
    QFETCH(State, state);
    QFETCH(QString, text);
    auto running = RunningScript::create("job");
    running->setRunning(true);
    QCOMPARE(RunOutcome::of(*running).state(), State::running);
    QCOMPARE(RunOutcome::of(*running).text(), QString());
    if (stopped) {
        running->recordStopRequested();
        // The run no longer counts as running but has no end recorded, and this gap is what
        // stopping means. hasEnded must not be inferred from the running flag alone.
        running->setRunning(false);
        QCOMPARE(RunOutcome::of(*running).state(), State::stopping);
        QCOMPARE(RunOutcome::of(*running).text(), QString::fromUtf8("Stopping\u2026"));
        running->setForceStopAvailable(true);
        QVERIFY(RunOutcome::of(*running).canForceStop());
        QCOMPARE(RunOutcome::of(*running).text(),
                 QString::fromUtf8("Stopping\u2026 (not responding: Force Stop ends it)"));
    }
    if (forced) {
        // Once a forced stop has been asked for it is no longer offered, although the available
        // flag set above has not been taken back.
        running->recordForceStopRequested();
        QCOMPARE(RunOutcome::of(*running).state(), State::stopping);
        QVERIFY(!RunOutcome::of(*running).canForceStop());
    }
    // The end is recorded before the running flag drops, so whoever reacts to the flag finds the
    // exit code or signal in place.
    running->recordEnd(exitCode, signal);
    running->setRunning(false);
    const RunOutcome outcome = RunOutcome::of(*running);
    QCOMPARE(outcome.state(), state);
    QCOMPARE(outcome.text(), text);
    QVERIFY(outcome.hasEnded());
    // Of the ends in this table only failed counts as a failure; stopped and killed do not,
    // whatever their exit code.
    QCOMPARE(outcome.isFailure(), state == State::failed);
    QVERIFY(!outcome.canForceStop());
    QCOMPARE(outcome.wasStoppedByUser(), stopped);
}

// The description already ends in a full stop and the reason does not. The text joins them with a
// space and adds just the missing one. A start that failed counts as a failure though its state is
// notStarted.
void TestRunOutcomeViews::startFailureText() {
    AppError error;
    error.description = "The file \"x.sh\" couldn't be executed.";
    error.failureReason = "Permission denied";
    const RunOutcome outcome = RunOutcome::startFailure(error);
    QCOMPARE(outcome.state(), State::notStarted);
    QVERIFY(outcome.isFailure());
    QCOMPARE(
        outcome.text(),
        QString("Could not start: The file \"x.sh\" couldn't be executed. Permission denied."));
}

void TestRunOutcomeViews::labelFollowsTheRun_data() {
    QTest::addColumn<std::optional<int>>("exitCode");
    QTest::addColumn<std::optional<int>>("signal");
    QTest::addColumn<QString>("text");
    QTest::newRow("success") << std::optional(0) << std::optional<int>() << "Exited with status 0";
    QTest::newRow("failure") << std::optional(3) << std::optional<int>() << "Exited with status 3";
    QTest::newRow("signal") << std::optional<int>() << std::optional(2)
                            << "Stopped by signal 2 (SIGINT)";
}

void TestRunOutcomeViews::labelFollowsTheRun() {
    QFETCH(std::optional<int>, exitCode);
    QFETCH(std::optional<int>, signal);
    QFETCH(QString, text);
    auto running = RunningScript::create("job");
    running->setRunning(true);
    LogViewerViewController pane(running);
    // isVisible is true only for a widget whose window is shown, so without this the check on the
    // icon after the end could not pass.
    pane.show();
    QCOMPARE(pane.outcomeLabel()->text(), QString());
    QVERIFY(pane.outcomeIcon()->isHidden());

    // The pane was made while the run was still going, so it has to notice this change. The checks
    // that follow do not wait: the label must be right when setRunning returns.
    running->recordEnd(exitCode, signal);
    running->setRunning(false);
    QCOMPARE(pane.outcomeLabel()->text(), text);
    QVERIFY(pane.outcomeIcon()->isVisible());
    QVERIFY(!pane.outcomeIcon()->pixmap().isNull());
    // The start label stays as it was: the start alone, once the run has ended.
    QCOMPARE(pane.runningFromLabel()->text(),
             "Start at " + QLocale().toString(running->startDate(), QLocale::ShortFormat));
    // Beside it, on the same line.
    QCOMPARE(pane.outcomeLabel()->geometry().center().y(),
             pane.runningFromLabel()->geometry().center().y());
    // Both labels have the same parent, so their geometries can be compared directly. right() is
    // the last column inside the label, hence greater and not equal.
    QVERIFY(pane.outcomeLabel()->geometry().left() > pane.runningFromLabel()->geometry().right());
}

void TestRunOutcomeViews::labelOfARealRun() {
    ScriptExecutorManager executor;
    auto script = kept("job", "#!/bin/sh\necho ready\nexec sleep 30\n");
    const ExecutionResult result = executor.startExecution(script);
    QVERIFY(result);
    const RunningScriptPtr running = result.runningScript();
    LogViewerViewController pane(running);
    QCOMPARE(pane.outcomeLabel()->text(), QString());
    // Stopping shows the stop at once and the signal once the process has gone.
    QTRY_VERIFY(running->logs.value().contains("ready"));
    // The event loop does not run between this call and the next check, so the label has to change
    // within stop itself. The final text needs the process to be gone and is waited for.
    executor.stop(running);
    QCOMPARE(pane.outcomeLabel()->text(), QString::fromUtf8("Stopping\u2026"));
    QTRY_VERIFY(running->hasEnded());
    QCOMPARE(pane.outcomeLabel()->text(), QString("Stopped"));
}

void TestRunOutcomeViews::iconsAreTellApart() {
    QSet<QRgb> colours;
    // notStarted is missing from this list because it shares the colour of failed. It is checked
    // on its own below, where adding it would not raise the count of six.
    for (State state : {State::running, State::stopping, State::succeeded, State::failed,
                        State::stopped, State::killed}) {
        const QColor disc = discColour(RunStateIcon::forState(state));
        QCOMPARE(disc.rgb(), RunStateIcon::colour(state).rgb());
        colours.insert(disc.rgb());
    }
    QCOMPARE(colours.size(), 6);
    QCOMPARE(discColour(RunStateIcon::forState(State::notStarted)).rgb(),
             RunStateIcon::colour(State::failed).rgb());
}

void TestRunOutcomeViews::sidebarRowsCarryTheStateIcon() {
    ScriptExecutorManager executor;
    // Declared after the executor, so the window and the sidebar in it are destroyed first and the
    // sidebar's pointer to the executor stays valid for as long as it lives.
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* sidebar = new SidebarViewController(&host);
    layout->addWidget(sidebar);
    sidebar->setScriptExecutor(&executor);
    host.resize(260, 300);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    auto ok = kept("ok", "#!/bin/sh\nexit 0\n");
    auto bad = kept("bad", "#!/bin/sh\nexit 1\n");
    auto slow = kept("slow", "#!/bin/sh\necho started\nexec sleep 30\n");
    // Three runs for three states at the same time: one succeeded, one failed and one still going.
    // All are kept, so the ended ones still have rows to look at.
    const RunningScriptPtr okRun = executor.startExecution(ok).runningScript();
    const RunningScriptPtr badRun = executor.startExecution(bad).runningScript();
    const RunningScriptPtr slowRun = executor.startExecution(slow).runningScript();
    QVERIFY(okRun && badRun && slowRun);
    QTRY_VERIFY(okRun->hasEnded() && badRun->hasEnded());
    QTRY_VERIFY(slowRun->logs.value().contains("started"));

    SidebarModel* model = sidebar->model();
    // Looks the row up by the run's address at each call instead of holding an index, which could
    // go stale when rows change.
    const auto indexOf = [&](const RunningScriptPtr& run) {
        return model->index(sidebar->rootNode()->node(run.get()));
    };
    const auto iconOf = [&](const RunningScriptPtr& run) {
        return qvariant_cast<QIcon>(model->data(indexOf(run), Qt::DecorationRole));
    };
    QCOMPARE(discColour(iconOf(okRun)), RunStateIcon::colour(State::succeeded));
    QCOMPARE(discColour(iconOf(badRun)), RunStateIcon::colour(State::failed));
    QCOMPARE(discColour(iconOf(slowRun)), RunStateIcon::colour(State::running));
    QCOMPARE(model->data(indexOf(badRun), Qt::AccessibleDescriptionRole).toString(),
             QString("Exited with status 1"));
    QCOMPARE(model->data(indexOf(slowRun), Qt::AccessibleDescriptionRole).toString(),
             QString("Running"));
    // The rows show the start in local time to the second, so the expected text is made from the
    // run's own start date in the same way.
    const QString badStart = badRun->startDate().toLocalTime().toString("HH:mm:ss");
    const QString slowStart = slowRun->startDate().toLocalTime().toString("HH:mm:ss");
    // The script only exits, so it is taken to last less than a second, which is written as 0 s.
    QCOMPARE(model->data(indexOf(badRun), Qt::ToolTipRole).toString(),
             "bad\nStarted at " + badStart + ", ran 0 s\nExited with status 1");
    // No duration and no outcome line while the run is going; both appear once it has ended.
    QCOMPARE(model->data(indexOf(slowRun), Qt::ToolTipRole).toString(),
             "slow\nStarted at " + slowStart);
    // Runs of one script are told apart by their start; an ended one also says how long it ran.
    QCOMPARE(model->data(indexOf(slowRun), SidebarModel::RunDetailRole).toString(), slowStart);
    QCOMPARE(model->data(indexOf(badRun), SidebarModel::RunDetailRole).toString(),
             badStart + QString::fromUtf8(" \u00b7 0 s"));
    QVERIFY(
        model->data(model->index(sidebar->scriptsNode()), SidebarModel::RunDetailRole).isNull());
    QCOMPARE(model->data(indexOf(badRun), Qt::DisplayRole).toString(), QString("bad"));
    // Headers carry none.
    QVERIFY(model->data(model->index(sidebar->scriptsNode()), Qt::DecorationRole).isNull());

    // The row follows the run: stopping at once, stopped (not failed) once it has gone.
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    executor.stop(slowRun);
    // Checked without waiting: the model must report the change during the call to stop, or the
    // view would keep drawing the old icon.
    QVERIFY(!changes.isEmpty());
    QCOMPARE(discColour(iconOf(slowRun)), RunStateIcon::colour(State::stopping));
    QTRY_VERIFY(slowRun->hasEnded());
    QCOMPARE(discColour(iconOf(slowRun)), RunStateIcon::colour(State::stopped));
    const QString tip = model->data(indexOf(slowRun), Qt::ToolTipRole).toString();
    // Only the two ends of the tip are compared, since the time this run took depends on the
    // machine.
    QVERIFY2(tip.startsWith("slow\n") && tip.endsWith("\nStopped"), qPrintable(tip));

    // And the view draws them: each row shows its disc's colour.
    HVOutlineView* view = sidebar->sourceListView();
    // Rows under a collapsed header have an empty rectangle, so the group is opened first and the
    // next line waits until the view has laid them out.
    view->expand(model->index(sidebar->runningScriptsNode()));
    QTRY_VERIFY(view->visualRect(indexOf(okRun)).height() > 0);
    const QImage shot = view->viewport()->grab().toImage();
    // The picture is in device pixels and visualRect in logical ones. With a ratio of 2, a row
    // from y 20 to 39 is searched from 40 to 78.
    const qreal ratio = shot.devicePixelRatio();
    for (const auto& [run, state] :
         {std::pair{okRun, State::succeeded}, std::pair{badRun, State::failed},
          std::pair{slowRun, State::stopped}}) {
        const QRect row = view->visualRect(indexOf(run));
        const QRect scaled(QPoint(int(row.left() * ratio), int(row.top() * ratio)),
                           QPoint(int(row.right() * ratio), int(row.bottom() * ratio)));
        // The threshold is far below a full disc but more than a few stray pixels of similar
        // colour would give, so it does not depend on the exact drawing.
        QVERIFY2(pixelsOf(shot, scaled, RunStateIcon::colour(state)) > 20, qPrintable(run->name()));
    }
}

// The widgets and pixmaps used here need the QApplication that this main creates.
QTEST_MAIN(TestRunOutcomeViews)
#include "tst_runoutcomeviews.moc"
