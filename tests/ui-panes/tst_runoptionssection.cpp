// The run options section of the editor pane: closed at first, its header telling what is set,
// changes stored at once, a bad line shown where it was typed and never stored.
#include "EditScriptViewController.h"
#include "HVCodeEditorTextView.h"
#include "LayoutCheck.h"
#include "RunOptionsSection.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"
#include "TestEnvironment.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QtTest>

class TestRunOptionsSection : public QObject {
    Q_OBJECT

private slots:
    void editsReachTheStore() {
        TestEnvironment environment;
        ScriptOptionsStore store(environment.path("ScriptOptions.json"));
        ScriptExecutorManager executor;
        executor.setOptionsStore(&store);
        auto script = Script::create("Show", "#!/bin/sh\n", false);
        EditScriptViewController pane(script);
        pane.setScriptExecutor(&executor);
        RunOptionsSection* section = pane.runOptionsSection();
        QVERIFY(section);
        QVERIFY(!section->isOpen());
        QCOMPARE(section->header()->text(), QStringLiteral("Run options"));
        QTest::mouseClick(section->header(), Qt::LeftButton);
        QVERIFY(section->isOpen());

        section->timeLimitField()->setValue(300);
        section->policyField()->setCurrentIndex(1);
        QCOMPARE(store.options(script->id()).timeLimitSeconds, 300);
        QCOMPARE(store.options(script->id()).policy, ScriptOptions::Policy::ignoreNew);

        section->environmentField()->setPlainText("A=1\nB=$HOME");
        QCOMPARE(store.options(script->id()).environment, (QStringList{"A=1", "B=$HOME"}));
        QCOMPARE(section->header()->text(),
                 QStringLiteral("Run options (time limit 5 min, 2 variables, one run at a time)"));
        // A line without "=" is told under the lines, and the last good lines stay stored.
        section->environmentField()->setPlainText("A=1\nBROKEN");
        QVERIFY(!section->environmentMessage()->isHidden());
        QVERIFY(section->environmentMessage()->text().contains("Line 2"));
        QCOMPARE(store.options(script->id()).environment, (QStringList{"A=1", "B=$HOME"}));
        section->environmentField()->setPlainText("A=1");
        QVERIFY(section->environmentMessage()->isHidden());
        QCOMPARE(store.options(script->id()).environment, QStringList{"A=1"});

        // A folder that is not there is said, and kept (it may be there at the start).
        section->folderField()->setText(environment.path("missing"));
        QTest::keyClicks(section->folderField(), "x");
        QVERIFY(!section->folderMessage()->isHidden());
        QCOMPARE(store.options(script->id()).workingFolder, environment.path("missingx"));

        // A new pane on the same script shows what was stored.
        EditScriptViewController again(script);
        again.setScriptExecutor(&executor);
        QCOMPARE(again.runOptionsSection()->timeLimitField()->value(), 300);
        QCOMPARE(again.runOptionsSection()->environmentField()->toPlainText(),
                 QStringLiteral("A=1"));
        QVERIFY(!again.runOptionsSection()->isOpen());
        QVERIFY(!again.runOptionsSection()->folderMessage()->isHidden());

        // A folder that was there when set and went away since: told when the options show.
        QVERIFY(QDir().mkpath(environment.path("gone later")));
        section->folderField()->clear();
        QTest::keyClicks(section->folderField(), environment.path("gone later"));
        QVERIFY(section->folderMessage()->isHidden());
        QVERIFY(QDir(environment.path("gone later")).removeRecursively());
        EditScriptViewController later(script);
        later.setScriptExecutor(&executor);
        QCOMPARE(later.runOptionsSection()->folderField()->text(), environment.path("gone later"));
        QVERIFY(!later.runOptionsSection()->folderMessage()->isHidden());
        QVERIFY(later.runOptionsSection()->folderMessage()->text().contains("does not exist"));

        // No limit of zero or below can be typed: 0 is "No limit", the field's least value.
        QSpinBox* limit = section->timeLimitField();
        QCOMPARE(limit->minimum(), 0);
        limit->setValue(-5);
        QCOMPARE(limit->value(), 0);
        QCOMPARE(limit->text(), QStringLiteral("No limit"));
        QCOMPARE(store.options(script->id()).timeLimitSeconds, 0);
    }

    // Parameters and triggers open together in a short pane: the options scroll, nothing is
    // squashed and the code editor keeps its share; closed, the editor has the whole height.
    void manyOptionsScrollInAShortPane() {
        TestEnvironment environment;
        ScriptOptionsStore store(environment.path("ScriptOptions.json"));
        ScriptExecutorManager executor;
        executor.setOptionsStore(&store);
        auto script = Script::create("Backup", "#!/bin/sh\n", false);
        ScriptOptions many;
        many.id = script->id();
        for (const char* name : {"source", "target", "keep"}) {
            ScriptParameter parameter;
            parameter.name = QString::fromLatin1(name);
            parameter.label = parameter.name;
            many.parameters.push_back(parameter);
        }
        for (int minutes : {5, 15, 30, 60}) {
            Trigger every;
            every.kind = Trigger::Kind::every;
            every.interval = minutes;
            many.triggers.push_back(every);
        }
        store.setOptions(many);
        EditScriptViewController pane(script);
        pane.setScriptExecutor(&executor);
        pane.resize(820, 600);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        const int closedEditor = pane.codeEditor()->height();
        QVERIFY(closedEditor > 600 / 2);

        RunOptionsSection* section = pane.runOptionsSection();
        section->setOpen(true);
        auto* scroll = section->findChild<QScrollArea*>("runOptionsScrollArea");
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY2(LayoutCheck::problems(&pane).isEmpty(),
                 qPrintable(LayoutCheck::problems(&pane).join('\n')));
        // The options take at most three quarters of the height below the name fields.
        auto* split = pane.findChild<QSplitter*>("editorOptionsSplitter");
        QVERIFY(split);
        const int total = split->sizes().value(0) + split->sizes().value(1);
        QVERIFY(pane.codeEditor()->height() >= total / 4 - split->handleWidth());
        QVERIFY(section->height() >= total / 2);

        section->setOpen(false);
        QTRY_COMPARE(pane.codeEditor()->height(), closedEditor);
    }
};

QTEST_MAIN(TestRunOptionsSection)
#include "tst_runoptionssection.moc"
