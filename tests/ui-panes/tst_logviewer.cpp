#include "HVCodeEditorTextView.h"
#include "LogViewerViewController.h"
#include "RunningScript.h"
#include "SaveOptionsViewController.h"
#include "ScriptExecutorManager.h"
#include "TestEnvironment.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

void append(const RunningScriptPtr& running, const QString& text) {
    running->logs.modify([&](QString& log) { log.append(text); });
}

QString startText(const RunningScriptPtr& running) {
    return QStringLiteral("Start at ") +
           QLocale().toString(running->startDate(), QLocale::ShortFormat);
}

} // namespace

class TestLogViewer : public QObject {
    Q_OBJECT
private slots:
    void formatElapsedTime_data();
    void formatElapsedTime();
    void setUp();
    void labelWhileRunningAndAfterTheEnd();
    void labelChangesEverySecond();
    void withoutRunningScript();
    void logFollowsAppendsAndReplacements();
    void selectionSurvivesAppends();
    void viewAtTheEndFollowsTheLog();
    void longLogsKeepTheirEnd();
    void largeAppendsGoInSlices();
    void realRunIsShown();
    void saveOptionsFollowTheCheckBox();
};

void TestLogViewer::formatElapsedTime_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("3725") << 3725.0 << " 1h02m05s";
    QTest::newRow("45296") << 45296.0 << "12h34m56s";
    QTest::newRow("0") << 0.0 << " 0h00m00s";
    QTest::newRow("360000") << 360000.0 << "100h00m00s";
    QTest::newRow("fraction dropped") << 59.99 << " 0h00m59s";
}

void TestLogViewer::formatElapsedTime() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(LogViewerViewController::formatElapsedTime(seconds), text);
}

void TestLogViewer::setUp() {
    auto running = RunningScript::create("job");
    running->setRunning(true);
    LogViewerViewController pane(running);
    QVERIFY(pane.codeEditorView()->isReadOnly());
    QVERIFY(!pane.codeEditorView()->isSyntaxHighlightEnabled());
    QVERIFY(pane.codeEditorView()->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(pane.stopButton()->isHidden());
    QVERIFY(pane.isTimerActive());
    // A run without output: an empty, read-only editor.
    QCOMPARE(pane.codeEditorView()->toPlainText(), QString());
    QCOMPARE(running->logs.subscriberCount(), std::size_t(1));
    pane.setScriptExecutor(nullptr);
}

void TestLogViewer::labelWhileRunningAndAfterTheEnd() {
    auto running = RunningScript::create("job");
    running->setRunning(true);
    LogViewerViewController pane(running);
    pane.setCurrentDateProvider([running] { return running->startDate().addSecs(3725); });
    QCOMPARE(pane.runningFromLabel()->text(),
             startText(running) + QStringLiteral(", elapsed time:  1h02m05s"));
    // The elapsed time goes at once when the run ends.
    running->setRunning(false);
    QCOMPARE(pane.runningFromLabel()->text(), startText(running));
}

void TestLogViewer::labelChangesEverySecond() {
    auto running = RunningScript::create("job");
    running->setRunning(true);
    LogViewerViewController pane(running);
    QCOMPARE(pane.runningFromLabel()->text(),
             startText(running) + QStringLiteral(", elapsed time:  0h00m00s"));
    QTRY_COMPARE_WITH_TIMEOUT(pane.runningFromLabel()->text(),
                              startText(running) + QStringLiteral(", elapsed time:  0h00m01s"),
                              2500);
}

void TestLogViewer::withoutRunningScript() {
    LogViewerViewController pane(nullptr);
    QCOMPARE(pane.runningFromLabel()->text(), QString());
    QCOMPARE(pane.codeEditorView()->toPlainText(), QString());
    QVERIFY(!pane.isTimerActive());
}

void TestLogViewer::logFollowsAppendsAndReplacements() {
    auto running = RunningScript::create("job");
    append(running, "before the pane\n");
    LogViewerViewController pane(running);
    QCOMPARE(pane.codeEditorView()->toPlainText(), QStringLiteral("before the pane\n"));
    QString expected = "before the pane\n";
    for (int i = 0; i < 50; ++i) {
        const QString chunk = QStringLiteral("chunk %1 ").arg(i) + (i % 3 ? "\n" : "");
        append(running, chunk);
        expected += chunk;
    }
    // A chunk with characters outside the BMP and a line split across appends.
    append(running, QString::fromUtf8("emoji \xF0\x9F\x98\x80 and ha"));
    append(running, "lf a line\n");
    expected += QString::fromUtf8("emoji \xF0\x9F\x98\x80 and half a line\n");
    QCOMPARE(pane.codeEditorView()->toPlainText(), expected);
    // A text that does not extend the shown one replaces it.
    running->logs.set("something else\n");
    QCOMPARE(pane.codeEditorView()->toPlainText(), QStringLiteral("something else\n"));
    running->logs.set("something else\nand more");
    QCOMPARE(pane.codeEditorView()->toPlainText(), QStringLiteral("something else\nand more"));
    // The same length but another tail is no extension either.
    running->logs.set("SOMETHING ELSE\nand more");
    QCOMPARE(pane.codeEditorView()->toPlainText(), QStringLiteral("SOMETHING ELSE\nand more"));
    QVERIFY(!pane.trimmedLabel()->isVisibleTo(&pane));
}

void TestLogViewer::selectionSurvivesAppends() {
    auto running = RunningScript::create("job");
    append(running, "first line\nsecond line\n");
    LogViewerViewController pane(running);
    pane.resize(500, 300);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    HVCodeEditorTextView* editor = pane.codeEditorView();
    QTextCursor selection(editor->document());
    selection.setPosition(6);
    selection.setPosition(17, QTextCursor::KeepAnchor);
    editor->setTextCursor(selection);
    QCOMPARE(editor->textCursor().selectedText(),
             QStringLiteral("line\nsecond").replace('\n', QChar::ParagraphSeparator));
    for (int i = 0; i < 20; ++i) {
        append(running, QStringLiteral("more output %1\n").arg(i));
    }
    QCOMPARE(editor->textCursor().anchor(), 6);
    QCOMPARE(editor->textCursor().position(), 17);
    // The caret alone, at the end of the shown text, stays there too.
    QTextCursor caret(editor->document());
    caret.movePosition(QTextCursor::End);
    const int end = caret.position();
    editor->setTextCursor(caret);
    append(running, "tail\n");
    QCOMPARE(editor->textCursor().position(), end);
    QVERIFY(!editor->textCursor().hasSelection());
}

void TestLogViewer::viewAtTheEndFollowsTheLog() {
    auto running = RunningScript::create("job");
    LogViewerViewController pane(running);
    pane.resize(400, 200);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QScrollBar* bar = pane.codeEditorView()->verticalScrollBar();
    for (int i = 0; i < 200; ++i) {
        append(running, QStringLiteral("line %1\n").arg(i));
    }
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    append(running, "one more\n");
    QCOMPARE(bar->value(), bar->maximum());
    // Scrolled up, the view stays where it is.
    bar->setValue(10);
    append(running, "and another\n");
    QCOMPARE(bar->value(), 10);
}

void TestLogViewer::longLogsKeepTheirEnd() {
    auto running = RunningScript::create("job");
    LogViewerViewController pane(running);
    pane.setMaximumShownLength(400);
    QString log;
    for (int i = 0; i < 100; ++i) {
        const QString line = QStringLiteral("output line %1\n").arg(i, 3, 10, QLatin1Char('0'));
        append(running, line);
        log += line;
    }
    const QString shown = pane.codeEditorView()->toPlainText();
    QVERIFY(shown.size() <= 400);
    QVERIFY(shown.size() >= 200);
    QVERIFY(log.endsWith(shown));
    QVERIFY(shown.startsWith("output line "));
    QCOMPARE(pane.trimmedCharacters(), log.size() - shown.size());
    QVERIFY(pane.trimmedLabel()->isVisibleTo(&pane));
    QVERIFY(pane.trimmedLabel()->text().contains(
        QString::number(pane.codeEditorView()->document()->blockCount())));
    // A selection moves with its text when the start is cut.
    HVCodeEditorTextView* editor = pane.codeEditorView();
    const int at = static_cast<int>(shown.lastIndexOf("output line 099"));
    QTextCursor selection(editor->document());
    selection.setPosition(at);
    selection.setPosition(at + 15, QTextCursor::KeepAnchor);
    editor->setTextCursor(selection);
    // Ten more lines cut the start at least once but keep the selected line.
    const qsizetype trimmedBefore = pane.trimmedCharacters();
    for (int i = 100; i < 110; ++i) {
        append(running, QStringLiteral("output line %1\n").arg(i));
    }
    QVERIFY(pane.trimmedCharacters() > trimmedBefore);
    QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("output line 099"));
    // One append longer than what is kept shows only its end.
    QString huge;
    for (int i = 0; i < 200; ++i) {
        huge += QStringLiteral("big %1\n").arg(i);
    }
    append(running, huge);
    QVERIFY(editor->toPlainText().size() <= 400);
    QVERIFY(huge.endsWith(editor->toPlainText()));
    QVERIFY(editor->toPlainText().startsWith("big "));
}

void TestLogViewer::largeAppendsGoInSlices() {
    auto running = RunningScript::create("job");
    LogViewerViewController pane(running);
    pane.setAppendSliceLength(64);
    QString chunk;
    for (int i = 0; i < 40; ++i) {
        chunk += QStringLiteral("sliced line %1\n").arg(i);
    }
    append(running, chunk);
    // Part of it at once, the rest on later turns of the event loop.
    QVERIFY(pane.isAppendPending());
    QVERIFY(pane.codeEditorView()->toPlainText().size() < chunk.size());
    QVERIFY(chunk.startsWith(pane.codeEditorView()->toPlainText()));
    append(running, "and the end\n");
    QTRY_VERIFY(!pane.isAppendPending());
    QCOMPARE(pane.codeEditorView()->toPlainText(), chunk + "and the end\n");
    // A replacement while slices wait drops them.
    append(running, chunk);
    running->logs.set("new\n");
    QTRY_VERIFY(!pane.isAppendPending());
    QCOMPARE(pane.codeEditorView()->toPlainText(), QStringLiteral("new\n"));
}

void TestLogViewer::realRunIsShown() {
    TestEnvironment environment;
    ScriptExecutorManager executor;
    auto script =
        Script::create("runner", "#!/bin/sh\necho out; echo err >&2; sleep 0.2; echo end\n", false);
    script->setKeepLog(true);
    const ExecutionResult result = executor.startExecution(script);
    QVERIFY2(result.ok(), qPrintable(result.error().description));
    LogViewerViewController pane(result.runningScript());
    pane.setScriptExecutor(&executor);
    QVERIFY(pane.runningFromLabel()->text().contains(", elapsed time: "));
    QTRY_VERIFY_WITH_TIMEOUT(!result.runningScript()->isRunning(), 5000);
    QTRY_VERIFY(pane.codeEditorView()->toPlainText().contains("end\n"));
    const QString text = pane.codeEditorView()->toPlainText();
    QVERIFY(text.contains("out\n"));
    QVERIFY(text.contains("err\n"));
    QTRY_COMPARE(pane.runningFromLabel()->text(), startText(result.runningScript()));
}

void TestLogViewer::saveOptionsFollowTheCheckBox() {
    SaveOptionsViewController options;
    QVERIFY(!options.hasExecutionRights());
    QVERIFY(!options.executionRightButton()->isChecked());
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    QSignalSpy changes(&options, &SaveOptionsViewController::hasExecutionRightsChanged);
    QTest::mouseClick(options.executionRightButton(), Qt::LeftButton, {},
                      options.executionRightButton()->rect().center() - QPoint(30, 0));
    QVERIFY(options.hasExecutionRights());
    QTest::keyClick(options.executionRightButton(), Qt::Key_Space);
    QVERIFY(!options.hasExecutionRights());
    QCOMPARE(changes.count(), 2);
    options.setHasExecutionRights(true);
    QVERIFY(options.executionRightButton()->isChecked());
    QFileDialog dialog;
    options.setPanel(&dialog);
    QCOMPARE(options.panel(), &dialog);
}

QTEST_MAIN(TestLogViewer)
#include "tst_logviewer.moc"
