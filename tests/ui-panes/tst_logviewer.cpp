/*
 * Drives the log pane through a RunningScript and reads back what a user would see: editor text,
 * label, scroll position and the count of characters left out. Text either goes straight into the
 * script's observable log, where the pane takes it up before the call returns, or comes from a
 * real shell process. Cases that depend on the clock, on slices of a large append or on a process
 * need the event loop, so they poll with the QTRY macros. Limits on length, lines and slices are
 * set tiny where a case is about trimming, so that a few hundred characters reach them. The test
 * functions share no state and build their own script and pane.
 */
#include "HVCodeEditorTextView.h"
#include "LogViewerViewController.h"
#include "RunningScript.h"
#include "SaveOptionsViewController.h"
#include "ScriptExecutorManager.h"
#include "TestEnvironment.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

namespace {

// Edits the log in place, and subscribers are told before modify returns. Tests therefore compare
// the editor right after this call, unless the text is larger than one slice or the view is held.
void append(const RunningScriptPtr& running, const QString& text) {
    running->logs.modify([&](QString& log) { log.append(text); });
}

// Formats with the default locale, as the label must, so the expected text holds on any machine.
// It is the whole label once a run has ended; callers add the elapsed part for a run in progress.
QString startText(const RunningScriptPtr& running) {
    return QStringLiteral("Start at ") +
           QLocale().toString(running->startDate(), QLocale::ShortFormat);
}

// Receives what the desktop would open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival. The test compares the whole list, so a second open of the same
    // file would fail it too.
    QList<QUrl> urls;
public slots:
    // Has to be a slot with this signature: QDesktopServices finds the handler by its name and
    // passes one QUrl.
    void open(const QUrl& url) { urls << url; }
};

} // namespace

// QtTest runs the private slots in the order they are declared; a slot ending in _data is no test
// but fills the table for its namesake.
class TestLogViewer : public QObject {
    Q_OBJECT
private slots:
    void formatElapsedTime_data();
    void formatElapsedTime();
    // An ordinary test in spite of its name: the hooks QtTest knows are called init, initTestCase,
    // cleanup and cleanupTestCase.
    void setUp();
    void labelWhileRunningAndAfterTheEnd();
    void labelChangesEverySecond();
    void withoutRunningScript();
    void logFollowsAppendsAndReplacements();
    void selectionSurvivesAppends();
    void viewAtTheEndFollowsTheLog();
    void longLogsKeepTheirEnd();
    void largeAppendsGoInSlices();
    void scrolledUpViewHoldsUntilBackAtTheEnd();
    void longRunTellsItsEarlierOutputAndGivesTheWhole();
    void aFloodIsShownByItsEndAndKeptWhole();
    void realRunIsShown();
    void saveOptionsFollowTheCheckBox();
};

// Hours are padded to two places with a blank, minutes and seconds with zeros. 3725 is 1 * 3600 +
// 2 * 60 + 5, hence " 1h02m05s"; 360000 is 100 hours and simply takes a third digit.
void TestLogViewer::formatElapsedTime_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("3725") << 3725.0 << " 1h02m05s";
    QTest::newRow("45296") << 45296.0 << "12h34m56s";
    QTest::newRow("0") << 0.0 << " 0h00m00s";
    QTest::newRow("360000") << 360000.0 << "100h00m00s";
    // Rounding would turn 59.99 into " 0h01m00s", a second that has not passed yet.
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
    // The script is set running before the pane exists, so the pane has to pick up the state at
    // construction and not only from a later change.
    LogViewerViewController pane(running);
    QVERIFY(pane.codeEditorView()->isReadOnly());
    QVERIFY(!pane.codeEditorView()->isSyntaxHighlightEnabled());
    QVERIFY(pane.codeEditorView()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Checked before any executor is set. isHidden is used because the pane itself is not shown,
    // which makes isVisible false for all its children.
    QVERIFY(pane.stopButton()->isHidden());
    QVERIFY(pane.isTimerActive());
    // A run without output: an empty, read-only editor.
    QCOMPARE(pane.codeEditorView()->toPlainText(), QString());
    // One subscription per pane; with a second one each change of the log would be handled twice.
    QCOMPARE(running->logs.subscriberCount(), std::size_t(1));
    // A null executor has to be accepted. Nothing is compared afterwards: the call just has to
    // return.
    pane.setScriptExecutor(nullptr);
}

void TestLogViewer::labelWhileRunningAndAfterTheEnd() {
    auto running = RunningScript::create("job");
    running->setRunning(true);
    LogViewerViewController pane(running);
    // Replaces the clock with a fixed moment 3725 seconds after the start, so the elapsed time is
    // exact however slow the machine is. The label must be refreshed by this call itself, since no
    // event loop runs before the comparison.
    pane.setCurrentDateProvider([running] { return running->startDate().addSecs(3725); });
    // Two blanks follow the colon: one belongs to the label, the other is the padding of the
    // one-digit hour.
    QCOMPARE(pane.runningFromLabel()->text(),
             startText(running) + QStringLiteral(", elapsed time:  1h02m05s"));
    // The elapsed time goes at once when the run ends.
    running->setRunning(false);
    // Compared without waiting, so the label has to react to the change of state and not to the
    // next timer tick.
    QCOMPARE(pane.runningFromLabel()->text(), startText(running));
}

void TestLogViewer::labelChangesEverySecond() {
    auto running = RunningScript::create("job");
    running->setRunning(true);
    LogViewerViewController pane(running);
    // Uses the real clock, so it counts on less than a second passing between the start and this
    // line.
    QCOMPARE(pane.runningFromLabel()->text(),
             startText(running) + QStringLiteral(", elapsed time:  0h00m00s"));
    // The wanted text stands for about one second only; the macro polls much more often than that,
    // and 2500 ms leaves room for a late tick.
    QTRY_COMPARE_WITH_TIMEOUT(pane.runningFromLabel()->text(),
                              startText(running) + QStringLiteral(", elapsed time:  0h00m01s"),
                              2500);
}

// A null script is a valid argument: the pane stays blank and starts no timer, as there is no time
// to count.
void TestLogViewer::withoutRunningScript() {
    LogViewerViewController pane(nullptr);
    QCOMPARE(pane.runningFromLabel()->text(), QString());
    QCOMPARE(pane.codeEditorView()->toPlainText(), QString());
    QVERIFY(!pane.isTimerActive());
}

void TestLogViewer::logFollowsAppendsAndReplacements() {
    auto running = RunningScript::create("job");
    append(running, "before the pane\n");
    // Output logged before the pane was made must appear as well, so the pane reads the current
    // value on construction.
    LogViewerViewController pane(running);
    QCOMPARE(pane.codeEditorView()->toPlainText(), QStringLiteral("before the pane\n"));
    QString expected = "before the pane\n";
    for (int i = 0; i < 50; ++i) {
        // Every third chunk, from 0 on, has no line break, so the next one continues its line:
        // "chunk 0 chunk 1 ", then "chunk 2 ". This covers appends that begin in the middle of a
        // line.
        const QString chunk = QStringLiteral("chunk %1 ").arg(i) + (i % 3 ? "\n" : "");
        append(running, chunk);
        expected += chunk;
    }
    // A chunk with characters outside the BMP and a line split across appends.
    append(running, QString::fromUtf8("emoji \xF0\x9F\x98\x80 and ha"));
    append(running, "lf a line\n");
    // The emoji is four bytes in UTF-8 and two units in a QString, so a position counted in
    // anything but QString units would put the following text in the wrong place.
    expected += QString::fromUtf8("emoji \xF0\x9F\x98\x80 and half a line\n");
    QCOMPARE(pane.codeEditorView()->toPlainText(), expected);
    // A text that does not extend the shown one replaces it.
    running->logs.set("something else\n");
    QCOMPARE(pane.codeEditorView()->toPlainText(), QStringLiteral("something else\n"));
    // Set as a whole, but it begins with the text already shown. Whether the pane appends the rest
    // or replaces everything, the result has to be the same.
    running->logs.set("something else\nand more");
    QCOMPARE(pane.codeEditorView()->toPlainText(), QStringLiteral("something else\nand more"));
    // The same length but another tail is no extension either.
    running->logs.set("SOMETHING ELSE\nand more");
    // Both texts have 23 characters, so comparing lengths alone would find nothing to do.
    QCOMPARE(pane.codeEditorView()->toPlainText(), QStringLiteral("SOMETHING ELSE\nand more"));
    // isVisibleTo asks whether the label would show once the pane does; the pane is never shown in
    // this test.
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
    // In "first line\nsecond line\n" position 6 is the start of "line" and 17 the end of "second",
    // so the selection spans a line break.
    selection.setPosition(17, QTextCursor::KeepAnchor);
    editor->setTextCursor(selection);
    // A QTextCursor reports the break between blocks as a paragraph separator, not as '\n', so the
    // expected text is converted.
    QCOMPARE(editor->textCursor().selectedText(),
             QStringLiteral("line\nsecond").replace('\n', QChar::ParagraphSeparator));
    for (int i = 0; i < 20; ++i) {
        append(running, QStringLiteral("more output %1\n").arg(i));
    }
    // Appends go in behind the selection and nothing is cut from the start here, so the absolute
    // positions must not change.
    QCOMPARE(editor->textCursor().anchor(), 6);
    QCOMPARE(editor->textCursor().position(), 17);
    // The caret alone, at the end of the shown text, stays there too.
    QTextCursor caret(editor->document());
    caret.movePosition(QTextCursor::End);
    const int end = caret.position();
    // The difficult case: a cursor standing exactly where text is inserted is normally pushed
    // along with it, so the pane has to keep or restore the caret.
    editor->setTextCursor(caret);
    append(running, "tail\n");
    QCOMPARE(editor->textCursor().position(), end);
    // If only one end of the cursor had been pushed along, the new text would now be selected.
    QVERIFY(!editor->textCursor().hasSelection());
}

void TestLogViewer::viewAtTheEndFollowsTheLog() {
    auto running = RunningScript::create("job");
    LogViewerViewController pane(running);
    // A small window that is really shown gives the scroll bar a true range.
    pane.resize(400, 200);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QScrollBar* bar = pane.codeEditorView()->verticalScrollBar();
    for (int i = 0; i < 200; ++i) {
        append(running, QStringLiteral("line %1\n").arg(i));
    }
    // Without this the next comparison would prove nothing, since 0 equals 0 when there is nothing
    // to scroll.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    append(running, "one more\n");
    // The maximum is read again after the append, so the view must have moved on to the new end.
    QCOMPARE(bar->value(), bar->maximum());
    // Scrolled up, the view stays where it is.
    bar->setValue(10);
    append(running, "and another\n");
    QCOMPARE(bar->value(), 10);
}

void TestLogViewer::longLogsKeepTheirEnd() {
    auto running = RunningScript::create("job");
    LogViewerViewController pane(running);
    // Each line below has 16 characters, so at most 25 of the 100 lines fit.
    pane.setMaximumShownLength(400);
    QString log;
    for (int i = 0; i < 100; ++i) {
        const QString line = QStringLiteral("output line %1\n").arg(i, 3, 10, QLatin1Char('0'));
        append(running, line);
        log += line;
    }
    const QString shown = pane.codeEditorView()->toPlainText();
    QVERIFY(shown.size() <= 400);
    // The lower bound lets the pane cut more than it must at one time, but not more than half of
    // what it may keep.
    QVERIFY(shown.size() >= 200);
    QVERIFY(log.endsWith(shown));
    // The cut falls on the start of a line; a plain cut by length could leave half a line at the
    // top.
    QVERIFY(shown.startsWith("output line "));
    // Shown and trimmed text add up to the whole log: with 25 lines shown, 1600 - 400 = 1200
    // characters are trimmed.
    QCOMPARE(pane.trimmedCharacters(), log.size() - shown.size());
    QVERIFY(pane.trimmedLabel()->isVisibleTo(&pane));
    // The SI format counts in thousands. The text is plain ASCII, so its characters can be given
    // as bytes.
    QCOMPARE(pane.trimmedLabel()->text(),
             QLocale().formattedDataSize(log.size() - shown.size(), 1, QLocale::DataSizeSIFormat) +
                 " of earlier output not shown.");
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
    // Cutting the start shifts all positions, so the selected text is compared here and not the
    // numbers.
    QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("output line 099"));
    // One append longer than what is kept shows only its end.
    QString huge;
    for (int i = 0; i < 200; ++i) {
        huge += QStringLiteral("big %1\n").arg(i);
    }
    // About 1500 characters in one append, which leaves no room for anything shown before; the
    // start must again fall on a whole line.
    append(running, huge);
    QVERIFY(editor->toPlainText().size() <= 400);
    QVERIFY(huge.endsWith(editor->toPlainText()));
    QVERIFY(editor->toPlainText().startsWith("big "));
}

void TestLogViewer::largeAppendsGoInSlices() {
    auto running = RunningScript::create("job");
    LogViewerViewController pane(running);
    // The chunk below has 590 characters, more than nine times this slice length.
    pane.setAppendSliceLength(64);
    QString chunk;
    for (int i = 0; i < 40; ++i) {
        chunk += QStringLiteral("sliced line %1\n").arg(i);
    }
    append(running, chunk);
    // Part of it at once, the rest on later turns of the event loop.
    QVERIFY(pane.isAppendPending());
    QVERIFY(pane.codeEditorView()->toPlainText().size() < chunk.size());
    // What is shown so far is the beginning of the chunk, so slices go in from the front and in
    // order.
    QVERIFY(chunk.startsWith(pane.codeEditorView()->toPlainText()));
    // Arrives while slices of the first append still wait and has to queue behind them, or the
    // lines would change places.
    append(running, "and the end\n");
    QTRY_VERIFY(!pane.isAppendPending());
    QCOMPARE(pane.codeEditorView()->toPlainText(), chunk + "and the end\n");
    // A replacement while slices wait drops them.
    append(running, chunk);
    // No event loop runs after the append above, so its slices are still waiting. One of them
    // added later would leave more than "new\n" in the editor.
    running->logs.set("new\n");
    QTRY_VERIFY(!pane.isAppendPending());
    QCOMPARE(pane.codeEditorView()->toPlainText(), QStringLiteral("new\n"));
}

// A full editor does not push away the lines the user scrolled up to; back at the end, the
// view catches up and follows again.
void TestLogViewer::scrolledUpViewHoldsUntilBackAtTheEnd() {
    auto running = RunningScript::create("job");
    LogViewerViewController pane(running);
    pane.setMaximumShownLines(50);
    pane.resize(400, 200);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    HVCodeEditorTextView* editor = pane.codeEditorView();
    QScrollBar* bar = editor->verticalScrollBar();
    for (int i = 0; i < 100; ++i) {
        append(running, QStringLiteral("line %1\n").arg(i));
    }
    QTRY_VERIFY(!pane.isAppendPending());
    // Text that ends with a line break has one more, empty, block after its last line: 50 lines
    // make 51 blocks.
    QVERIFY(editor->document()->blockCount() <= 51);
    QVERIFY(editor->toPlainText().endsWith("line 99\n"));
    QVERIFY(pane.isFollowingEnd());
    QCOMPARE(bar->value(), bar->maximum());

    bar->setValue(3); // as the user's wheel does
    QVERIFY(!pane.isFollowingEnd());
    // Taken after scrolling up, as the text that has to stay at the front while output goes on.
    const QString read = editor->toPlainText();
    for (int i = 100; i < 200; ++i) {
        append(running, QStringLiteral("line %1\n").arg(i));
    }
    // Gives waiting slices the chance to run; without it the text could be unchanged merely
    // because no turn of the event loop had come.
    QCoreApplication::processEvents();
    // Lines may still be added while there is room, but none of those read is removed.
    QVERIFY(editor->toPlainText().startsWith(read));
    QVERIFY(editor->document()->blockCount() <= 51);
    QCOMPARE(bar->value(), 3);
    // The lines held back stay pending and are not dropped.
    QVERIFY(pane.isAppendPending());

    // Reaching the end is what resumes following, in the same call; the pending text then comes in
    // over later turns, with the line limit in force again.
    bar->setValue(bar->maximum());
    QVERIFY(pane.isFollowingEnd());
    QTRY_VERIFY(!pane.isAppendPending());
    QVERIFY(editor->toPlainText().endsWith("line 199\n"));
    QVERIFY(editor->document()->blockCount() <= 51);
    QCOMPARE(bar->value(), bar->maximum());
}

// A run longer than its kept end: the line above the log tells how much earlier output there
// is, the full log opens with the desktop, and saving copies the whole output.
// Output faster than the editor can take: the viewer skips to the newest text and says how
// much it left out; the log file still has every byte.
void TestLogViewer::aFloodIsShownByItsEndAndKeptWhole() {
    TestEnvironment environment;
    ScriptExecutorManager executor;
    // 8 MiB is less than the 20,000,000 bytes printed, so the log value in memory also holds only
    // the end of the output.
    executor.setLogTailBytes(8 * 1024 * 1024);
    constexpr qint64 total = 20'000'000;
    // head cuts the endless output at exactly this many bytes. A line has 16 bytes, so the total
    // is 1,250,000 whole lines.
    auto script = Script::create(
        "flood", QStringLiteral("#!/bin/sh\nyes 'a flooding line' | head -c %1\n").arg(total),
        false);
    script->setKeepLog(true);
    const ExecutionResult result = executor.startExecution(script);
    QVERIFY(result);
    const RunningScriptPtr running = result.runningScript();
    LogViewerViewController pane(running);
    pane.resize(600, 400);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QTRY_VERIFY_WITH_TIMEOUT(running->hasEnded(), 60000);
    bool drained = false;
    // The end of the process and the arrival of its last output are separate events, so the test
    // waits for the end, then for the output, then for the editor to take its slices.
    running->whenOutputDrained([&drained] { drained = true; });
    QTRY_VERIFY_WITH_TIMEOUT(drained, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!pane.isAppendPending(), 10000);
    const QString shown = pane.codeEditorView()->toPlainText();
    QVERIFY(!shown.isEmpty());
    QVERIFY(shown.size() <= pane.maximumShownLengthValue());
    QVERIFY(running->logs.value().endsWith(shown));
    QVERIFY(shown.startsWith("a flooding line\n"));
    // What is not shown is told exactly.
    QCOMPARE(pane.trimmedCharacters() + shown.size(), total);
    QVERIFY(pane.trimmedLabel()->isVisibleTo(&pane));
    // Measured against the whole output of the run, not against the log value, which has lost its
    // beginning too.
    QCOMPARE(pane.trimmedLabel()->text(),
             QLocale().formattedDataSize(total - shown.size(), 1, QLocale::DataSizeSIFormat) +
                 " of earlier output not shown.");
    QCOMPARE(QFileInfo(running->logFilePath()).size(), total);
    QFile file(running->logFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray line = "a flooding line\n";
    // Samples 64 bytes at each MiB, 20 places in all, instead of comparing the whole file.
    for (qint64 at = 0; at < total; at += 1 << 20) {
        QVERIFY(file.seek(at));
        const QByteArray piece = file.read(64);
        // Eight lines are 128 bytes, enough for any offset within a line plus the 64 bytes read.
        QCOMPARE(piece, (line.repeated(8)).mid(int(at % line.size()), piece.size()));
    }
}

void TestLogViewer::longRunTellsItsEarlierOutputAndGivesTheWhole() {
    TestEnvironment environment;
    ScriptExecutorManager executor;
    // The script prints 108,894 bytes, so most of them fall out of this 16 KiB tail.
    executor.setLogTailBytes(16 * 1024);
    auto script = Script::create("counter", "#!/bin/sh\nseq 1 20000\n", false);
    script->setKeepLog(true);
    const ExecutionResult result = executor.startExecution(script);
    QVERIFY(result);
    const RunningScriptPtr running = result.runningScript();
    LogViewerViewController pane(running);
    pane.resize(600, 400);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QTRY_VERIFY(running->hasEnded());
    QTRY_VERIFY(!pane.isAppendPending());
    // Built anew from the numbers, because the log value holds only the tail and cannot serve as
    // the expected output.
    QByteArray whole;
    for (int i = 1; i <= 20000; ++i) {
        whole += QByteArray::number(i) + '\n';
    }
    const QString shown = pane.codeEditorView()->toPlainText();
    QVERIFY(shown.endsWith("19999\n20000\n"));
    QVERIFY(QString::fromLatin1(whole).endsWith(shown));
    QVERIFY(pane.trimmedLabel()->isVisibleTo(&pane));
    QCOMPARE(
        pane.trimmedLabel()->text(),
        QLocale().formattedDataSize(whole.size() - shown.size(), 1, QLocale::DataSizeSIFormat) +
            " of earlier output not shown.");
    QVERIFY(pane.openFullLogButton()->isEnabled());
    QVERIFY(pane.saveLogButton()->isEnabled());

    OpenedUrls opened;
    // Takes over file URLs for this process, so the click opens nothing on the desktop. It has to
    // be unset again, since the receiver is a local object.
    QDesktopServices::setUrlHandler("file", &opened, "open");
    QTest::mouseClick(pane.openFullLogButton(), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(running->logFilePath())});

    QTemporaryDir target;
    const QString destination = target.filePath("saved.log");
    bool done = false;
    // Starts non-empty so that the empty text, which means success, can only come from the
    // callback.
    QString error = "not called";
    pane.copyLogTo(destination, [&](const QString& e) {
        done = true;
        error = e;
    });
    QTRY_VERIFY(done);
    QCOMPARE(error, QString());
    QFile saved(destination);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The copy is compared byte for byte with the full output and not with what the editor shows.
    QCOMPARE(saved.readAll(), whole);
    // A destination that cannot be written is told.
    done = false;
    // The directory "missing" was never created, so the destination cannot be opened for writing.
    pane.copyLogTo(target.filePath("missing/saved.log"), [&](const QString& e) {
        done = true;
        error = e;
    });
    QTRY_VERIFY(done);
    QVERIFY(!error.isEmpty());
}

void TestLogViewer::realRunIsShown() {
    TestEnvironment environment;
    ScriptExecutorManager executor;
    // Writes to both output streams; the pause keeps the run going while the label with the
    // elapsed time is checked.
    auto script =
        Script::create("runner", "#!/bin/sh\necho out; echo err >&2; sleep 0.2; echo end\n", false);
    script->setKeepLog(true);
    const ExecutionResult result = executor.startExecution(script);
    QVERIFY2(result.ok(), qPrintable(result.error().description));
    LogViewerViewController pane(result.runningScript());
    pane.setScriptExecutor(&executor);
    QVERIFY(pane.runningFromLabel()->text().contains(", elapsed time: "));
    QTRY_VERIFY_WITH_TIMEOUT(!result.runningScript()->isRunning(), 5000);
    // Waited for apart from the end of the run, because the last output may reach the pane later.
    QTRY_VERIFY(pane.codeEditorView()->toPlainText().contains("end\n"));
    const QString text = pane.codeEditorView()->toPlainText();
    // The two streams are looked for one by one, so their order in the log is left open.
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
    // A check box takes clicks on its indicator and text only, so the click goes 30 pixels left of
    // the centre and not into blank space.
    QTest::mouseClick(options.executionRightButton(), Qt::LeftButton, {},
                      options.executionRightButton()->rect().center() - QPoint(30, 0));
    QVERIFY(options.hasExecutionRights());
    QTest::keyClick(options.executionRightButton(), Qt::Key_Space);
    QVERIFY(!options.hasExecutionRights());
    // One signal for the click and one for the space key; the change made from code below comes
    // after this count.
    QCOMPARE(changes.count(), 2);
    options.setHasExecutionRights(true);
    // The other direction: a value set from code has to reach the box.
    QVERIFY(options.executionRightButton()->isChecked());
    QFileDialog dialog;
    options.setPanel(&dialog);
    QCOMPARE(options.panel(), &dialog);
}

// Supplies main with a QApplication, which widgets need. The include after it brings in the
// meta-object code of the Q_OBJECT classes defined in this source file.
QTEST_MAIN(TestLogViewer)
#include "tst_logviewer.moc"
