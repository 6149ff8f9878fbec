// The triggers of the Run options section: added, edited and removed through the dialog, a bad
// value told where it is typed with OK disabled and nothing stored, the other triggers left as
// they were; the next time in each row; the systemd option disabled with the reason.
#include "EditScriptViewController.h"
#include "LayoutCheck.h"
#include "RunOptionsSection.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"
#include "TestEnvironment.h"
#include "TriggerDialog.h"
#include "TriggerSchedule.h"
#include "TriggerStatus.h"
#include "TriggersEditor.h"
#include "WaitUntil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

namespace {

// What the application would tell: a fixed next time and systemd's availability.
class StatusDouble : public TriggerStatus {
public:
    // Stays invalid until a test sets it, and is then handed out for each script and trigger index
    // alike.
    QDateTime next;
    // Read anew at each outsideAvailable() call, so a test can flip it between two dialogs.
    bool available = false;
    QString reason = QStringLiteral("No systemd user instance answers on the session bus.");
    QString problem;
    bool hasTriggers(const QString&) const override { return true; }
    QDateTime nextTime(const QString&, size_t) const override { return next; }
    // `why` may be null. When given it is written in both cases and emptied if systemd is
    // available, so a reason from an earlier call cannot linger.
    bool outsideAvailable(QString* why) const override {
        if (why) {
            *why = available ? QString() : reason;
        }
        return available;
    }
    QString outsideProblem(const QString&) const override { return problem; }
    bool isPaused() const override { return false; }
};

} // namespace

// Each test gets a fresh store, executor and script from init(). The pane is left to makePane(),
// so that a test can put its own TriggerStatus in place first.
class TestTriggersEditor : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<ScriptOptionsStore> store;
    std::unique_ptr<ScriptExecutorManager> executor;
    ScriptPtr script;
    std::unique_ptr<EditScriptViewController> pane;

    TriggersEditor* editor() const { return pane->runOptionsSection()->triggersEditor(); }
    // The click is delivered before mouseClick() returns and the dialog is fetched right after it,
    // so the editor has to open it without blocking: an exec() would hold the test here until the
    // dialog closed. The tests never delete what they get.
    TriggerDialog* openAdd() {
        QTest::mouseClick(editor()->addButton(), Qt::LeftButton);
        return editor()->dialog();
    }
    static bool okEnabled(TriggerDialog* dialog) {
        return dialog->buttons()->button(QDialogButtonBox::Ok)->isEnabled();
    }

private slots:
    void init() {
        environment = std::make_unique<TestEnvironment>();
        store = std::make_unique<ScriptOptionsStore>(environment->path("ScriptOptions.json"));
        executor = std::make_unique<ScriptExecutorManager>();
        executor->setOptionsStore(store.get());
        script = Script::create("Nightly", "#!/bin/sh\n", false);
    }
    // Takes things down against the order in which they were built: the pane was given the
    // executor, and the executor was given a raw pointer to the store. Clearing the shared status
    // keeps one test's double from reaching the next test.
    void cleanup() {
        pane.reset();
        TriggerStatus::setShared(nullptr);
        executor.reset();
        store.reset();
        environment.reset();
    }
    // Needs the script and executor of init(). The section is closed in a new pane, hence the
    // setOpen().
    void makePane() {
        pane = std::make_unique<EditScriptViewController>(script);
        pane->setScriptExecutor(executor.get());
        pane->runOptionsSection()->setOpen(true);
    }

    // A mistake's line makes room for itself and gives it back when mended: no blank gap.
    void errorLineComesAndGoesWithoutAGap() {
        makePane();
        TriggerDialog* dialog = openAdd();
        QVERIFY(dialog);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The height is taken only once the message line is gone, as it is the mark to which the
        // dialog must return exactly.
        QTRY_VERIFY(dialog->message()->isHidden());
        const int before = dialog->height();
        // setText() emits textChanged() but not textEdited(), so the check must not depend on
        // typed keys.
        dialog->timeField()->setText("25:00");
        QVERIFY(!dialog->message()->isHidden());
        // The dialog may get its new size only when the event loop runs, so the layout is checked
        // again and again until it settles.
        QTRY_VERIFY2(LayoutCheck::problems(dialog).isEmpty(),
                     qPrintable(LayoutCheck::problems(dialog).join('\n')));
        QVERIFY(dialog->height() > before);
        dialog->timeField()->setText("23:00");
        QVERIFY(dialog->message()->isHidden());
        QTRY_COMPARE(dialog->height(), before);
        dialog->reject();
    }

    void addEditRemove() {
        makePane();
        TriggerDialog* dialog = openAdd();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("New Trigger"));
        // Kinds are read and chosen by index, so the entries of this box have to stand in the
        // order of Trigger::Kind.
        QCOMPARE(dialog->kindField()->currentIndex(), int(Trigger::Kind::daily));
        dialog->timeField()->setText("25:00");
        QVERIFY(!okEnabled(dialog));
        QCOMPARE(dialog->message()->text(), QStringLiteral("The time is not HH:MM."));
        dialog->timeField()->setText("23:00");
        // Days count from 1 for Monday to 7 for Sunday. With all of them cleared the time is good
        // but there is no day to start on, which must disable OK just as a bad time does.
        for (int day = 1; day <= 7; ++day) {
            dialog->weekdayField(day)->setChecked(false);
        }
        QVERIFY(!okEnabled(dialog));
        QCOMPARE(dialog->message()->text(), QStringLiteral("Choose at least one weekday."));
        dialog->weekdayField(1)->setChecked(true);
        dialog->weekdayField(5)->setChecked(true);
        dialog->catchUpField()->setChecked(true);
        QVERIFY(okEnabled(dialog));
        QTest::mouseClick(dialog->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // The result may reach the store after the click has returned. Without the wait, front()
        // could be called on an empty list.
        QVERIFY(waitUntil([&] { return !store->options(script->id()).triggers.empty(); }));
        Trigger stored = store->options(script->id()).triggers.front();
        QCOMPARE(stored.time, QTime(23, 0));
        // Day n sets bit n - 1: Monday gives 1 << 0 = 1 and Friday 1 << 4 = 16, together 17.
        QCOMPARE(stored.weekdays, 1 | 16);
        QVERIFY(stored.catchUp);
        const QString row = editor()->list()->item(0)->text();
        // Only the start and the end of the row are compared, because the next time between them
        // depends on when the test runs.
        QVERIFY2(row.startsWith(QStringLiteral("Daily at 23:00 (Mon, Fri) · next: ")),
                 qPrintable(row));
        QVERIFY(row.endsWith(QStringLiteral(" · catch up")));
        QVERIFY(pane->runOptionsSection()->header()->text().contains(QStringLiteral("1 trigger")));

        // A bad interval in a second trigger: told, not stored, the first one untouched.
        dialog = openAdd();
        dialog->kindField()->setCurrentIndex(int(Trigger::Kind::every));
        // The field itself has to let 0 in. With a minimum of 1, setValue(0) would be clamped to 1
        // and the message would never come.
        dialog->intervalField()->setValue(0);
        QVERIFY(!okEnabled(dialog));
        QCOMPARE(dialog->message()->text(), QStringLiteral("The interval must be at least 1."));
        dialog->reject();
        QCOMPARE(store->options(script->id()).triggers.size(), size_t(1));
        QCOMPARE(store->options(script->id()).triggers.front(), stored);

        // A path that is not there is accepted and said to be waited for.
        dialog = openAdd();
        dialog->kindField()->setCurrentIndex(int(Trigger::Kind::path));
        // A relative path is refused, while an absolute one is taken even though nothing is there
        // yet.
        dialog->pathField()->setText("relative/in");
        QVERIFY(!okEnabled(dialog));
        dialog->pathField()->setText(environment->path("not-yet"));
        QVERIFY(okEnabled(dialog));
        // The message line carries notes as well as mistakes: here it has text although OK is
        // enabled, so a message alone does not mean that the value is refused.
        QVERIFY(dialog->message()->text().contains(QStringLiteral("does not exist yet")));
        QVERIFY(dialog->catchUpField()->isHidden());
        QTest::mouseClick(dialog->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return store->options(script->id()).triggers.size() == 2; }));
        // A new trigger goes to the end, so the path trigger is at index 1 and the daily one keeps
        // index 0. The rows of the list follow the same order, which the edit and the removal
        // below rely on.
        QCOMPARE(store->options(script->id()).triggers[1].path, environment->path("not-yet"));

        // Edit the first: the dialog shows it, the change replaces it in place.
        editor()->list()->setCurrentRow(0);
        QTest::mouseClick(editor()->editButton(), Qt::LeftButton);
        dialog = editor()->dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->timeField()->text(), QStringLiteral("23:00"));
        QVERIFY(dialog->weekdayField(5)->isChecked());
        QVERIFY(!dialog->weekdayField(2)->isChecked());
        dialog->timeField()->setText("06:45");
        QTest::mouseClick(dialog->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // An edit leaves the count at 2, so the wait is for the new time. The count checked
        // afterwards shows that the old trigger was replaced and no third one added.
        QVERIFY(waitUntil(
            [&] { return store->options(script->id()).triggers[0].time == QTime(6, 45); }));
        QCOMPARE(store->options(script->id()).triggers.size(), size_t(2));

        editor()->list()->setCurrentRow(1);
        editor()->list()->setFocus();
        // Row 1 is the path trigger. The key takes effect before keyClick() returns and no
        // question is asked, so the store is compared without a wait.
        QTest::keyClick(editor()->list(), Qt::Key_Delete);
        QCOMPARE(store->options(script->id()).triggers.size(), size_t(1));
        QCOMPARE(store->options(script->id()).triggers[0].kind, Trigger::Kind::daily);
    }

    void systemdOptionFollowsTheStatus() {
        StatusDouble status;
        // Set before makePane(), so that the editor finds this status from its first look.
        TriggerStatus::setShared(&status);
        makePane();
        TriggerDialog* dialog = openAdd();
        QVERIFY(!dialog->outsideField()->isEnabled());
        QCOMPARE(dialog->outsideField()->toolTip(), status.reason);
        dialog->reject();
        // Just after reject() the editor may still name the old dialog, and the next openAdd()
        // must not be handed that one.
        QVERIFY(waitUntil([&] { return !editor()->dialog(); }));
        // No changed() is emitted here: the new dialog has to ask for the availability itself when
        // it opens.
        status.available = true;
        dialog = openAdd();
        QVERIFY(dialog->outsideField()->isEnabled());
        dialog->outsideField()->setChecked(true);
        QTest::mouseClick(dialog->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !store->options(script->id()).triggers.empty(); }));
        QVERIFY(store->options(script->id()).triggers[0].alsoWhenNotRunning);
        QVERIFY(editor()->list()->item(0)->text().endsWith(QStringLiteral("also when closed")));

        // The application's next time is the one shown; a problem of the units is told.
        status.next = QDateTime::currentDateTime().addDays(3);
        status.problem = QStringLiteral("systemd refused EnableUnitFiles: bad setting");
        // Setting the fields tells nobody. The signal makes the editor read the next time and the
        // problem again, and at once, since the checks below do not wait.
        emit status.changed();
        // Worked out rather than written out, because the text depends on today's date and the
        // system's time zone.
        const QString expected = TriggerSchedule::describeNext(
            status.next, QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
        QVERIFY2(editor()->list()->item(0)->text().contains(QStringLiteral("next: ") + expected),
                 qPrintable(editor()->list()->item(0)->text()));
        QVERIFY(!editor()->problemLabel()->isHidden());
        QVERIFY(editor()->problemLabel()->text().contains(status.problem));
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestTriggersEditor)
#include "tst_triggerseditor.moc"
