// A linked script shown in the editor follows its file as other programs change it, never
// overwrites an outside change silently, writes the user's file coalesced and off the GUI thread,
// and stops at a link that leads to another file.
#include "Bookmark.h"
#include "CapturingLogger.h"
#include "EditScriptViewController.h"
#include "FileIO.h"
#include "HVCodeEditorTextView.h"
#include "LinkedFileWriter.h"
#include "PaneNoticeBar.h"
#include "ScriptsManager.h"
#include "TestEnvironment.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Runs a shell command as another program would, from the test's home.
void shell(const QString& command) {
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
}

QByteArray fileBytes(const QString& path) {
    return FileIO::readWholeFile(path).value_or("<unreadable>");
}

quint64 inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Types `text` and a new line, as the user does.
void typeLine(QWidget* editor, const char* text) {
    QTest::keyClicks(editor, QString::fromUtf8(text));
    QTest::keyClick(editor, Qt::Key_Return);
}

QString lines(int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("echo line %1\n").arg(i);
    }
    return text;
}

} // namespace

class TestLinkedFileFollower : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void outsideChangeIsTakenAtOnce_data();
    void outsideChangeIsTakenAtOnce();
    void outsideChangeReadByASaveReachesTheEditor();
    void outsideChangeOverUnwrittenEditsAsks_data();
    void outsideChangeOverUnwrittenEditsAsks();
    void fileGoneIsSaid_data();
    void fileGoneIsSaid();
    void typingWritesCoalescedAndAtTheEnd();
    void typingReachesTheFileWithoutAnyOtherStep();
    void fileSwappedForALinkIsNotWrittenThrough();
    void linkMadeAtLinkingIsWrittenThrough();
    // Last: it ends the application's event loop.
    void quittingWritesWhatWasTyped();

private:
    std::unique_ptr<EditScriptViewController> showLinked(const QString& path, bool shown = true);
    PaneNoticeBar* bar() const { return pane->linkedFileNoticeBar(); }
    QString editorText() const { return pane->codeEditor()->exactString(); }

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<ScriptsManager> manager;
    std::unique_ptr<EditScriptViewController> pane;
    ScriptPtr script;
    QString file;
};

void TestLinkedFileFollower::initTestCase() {
    environment = std::make_unique<TestEnvironment>();
}

void TestLinkedFileFollower::init() {
    manager = std::make_unique<ScriptsManager>();
    file = environment->path(QStringLiteral("linked.sh"));
    QFile::remove(file);
    QCOMPARE(FileIO::writeFileAtomically(file, lines(200).toUtf8()), std::nullopt);
    LinkedFileWriter::shared().setCoalescingDelay(LinkedFileWriter::defaultCoalescingDelay);
}

void TestLinkedFileFollower::cleanup() {
    pane.reset();
    LinkedFileWriter::shared().flushAndWait();
    script.reset();
    manager.reset();
}

std::unique_ptr<EditScriptViewController> TestLinkedFileFollower::showLinked(const QString& path,
                                                                             bool shown) {
    script = Script::create(QStringLiteral("Linked"), QString(), false);
    script->setBookmark(*Bookmark::create(path));
    manager->scripts.set({script});
    auto created = std::make_unique<EditScriptViewController>(script);
    created->setScriptsManager(manager.get());
    created->resize(700, 400);
    if (!shown) {
        return created;
    }
    created->show();
    if (!QTest::qWaitForWindowExposed(created.get())) {
        return nullptr;
    }
    return created;
}

void TestLinkedFileFollower::outsideChangeIsTakenAtOnce_data() {
    QTest::addColumn<QString>("how");
    // Opened for writing without truncation: the longer text goes over the old one in one
    // write, so no half-written state is seen in between.
    QTest::newRow("written in place")
        << "text=\"$(printf 'echo outside\\n%s' \"$(cat \"$1\")\")\" && "
           "printf '%s' \"$text\" 1<> \"$1\"";
    QTest::newRow("saved by rename")
        << "printf 'echo outside\\n%s' \"$(cat \"$1\")\" > \"$1.new\" && "
           "mv \"$1.new\" \"$1\"";
}
void TestLinkedFileFollower::outsideChangeIsTakenAtOnce() {
    QFETCH(QString, how);
    pane = showLinked(file);
    QVERIFY(pane);
    HVCodeEditorTextView* editor = pane->codeEditor();
    // The cursor on line 120 and the view scrolled there.
    QTextCursor cursor(editor->document()->findBlockByNumber(120));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
    editor->setTextCursor(cursor);
    editor->centerCursor();
    const int scrolled = editor->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);

    shell(QStringLiteral("set -- '%1'; %2").arg(file, how));
    const QString outside = QStringLiteral("echo outside\n") + lines(200).chopped(1);
    QTRY_COMPARE(editorText(), outside);
    QCOMPARE(script->internalContent(), outside);
    QVERIFY(bar()->isHidden());
    // The cursor stays on its line and column, the view at its scroll position.
    QCOMPARE(editor->textCursor().blockNumber(), 120);
    QCOMPARE(editor->textCursor().positionInBlock(), 3);
    QCOMPARE(editor->verticalScrollBar()->value(), scrolled);
    // Nothing of ours went over it.
    LinkedFileWriter::shared().flushAndWait();
    QCOMPARE(fileBytes(file), outside.toUtf8());

    // And it keeps following after a rename-save gave the file a new inode.
    shell(QStringLiteral("printf 'echo again\\n' > '%1.new' && mv '%1.new' '%1'").arg(file));
    QTRY_COMPARE(editorText(), QStringLiteral("echo again\n"));
}

void TestLinkedFileFollower::outsideChangeReadByASaveReachesTheEditor() {
    pane = showLinked(file);
    QVERIFY(pane);
    shell(QStringLiteral("printf 'echo outside\\n' > '%1'").arg(file));
    // The library is saved before the pane hears of the change: the save reads the file.
    manager->saveScripts();
    QCOMPARE(script->internalContent(), QStringLiteral("echo outside\n"));
    QTRY_COMPARE(editorText(), QStringLiteral("echo outside\n"));
    // Typing now goes on from the file's text, not over it.
    HVCodeEditorTextView* editor = pane->codeEditor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    typeLine(editor, "echo mine");
    LinkedFileWriter::shared().flushAndWait();
    QCOMPARE(fileBytes(file), QByteArray("echo outside\necho mine\n"));
}

void TestLinkedFileFollower::outsideChangeOverUnwrittenEditsAsks_data() {
    QTest::addColumn<bool>("keepMine");
    QTest::newRow("Keep mine") << true;
    QTest::newRow("Reload") << false;
}
void TestLinkedFileFollower::outsideChangeOverUnwrittenEditsAsks() {
    QFETCH(bool, keepMine);
    // The edit stays unwritten for the whole test.
    LinkedFileWriter::shared().setCoalescingDelay(600000);
    pane = showLinked(file);
    QVERIFY(pane);
    HVCodeEditorTextView* editor = pane->codeEditor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::Start);
    typeLine(editor, "# mine");
    const QString mine = QStringLiteral("# mine\n") + lines(200);
    QCOMPARE(editorText(), mine);

    shell(QStringLiteral("printf 'echo theirs\\n' > '%1.new' && mv '%1.new' '%1'").arg(file));
    QTRY_VERIFY(bar()->isVisible());
    QVERIFY(bar()->message().contains("The file changed on disk"));
    QCOMPARE(bar()->firstButton()->text(), QStringLiteral("Reload"));
    QCOMPARE(bar()->secondButton()->text(), QStringLiteral("Keep mine"));
    // Neither side is lost while the user decides, even when Tarnwick writes everything out.
    QCOMPARE(editorText(), mine);
    LinkedFileWriter::shared().flushAndWait();
    QCOMPARE(fileBytes(file), QByteArray("echo theirs\n"));
    manager->saveScripts();
    QCOMPARE(script->content(), mine);

    if (keepMine) {
        bar()->secondButton()->click();
        QTRY_COMPARE(fileBytes(file), mine.toUtf8());
        QCOMPARE(editorText(), mine);
    } else {
        bar()->firstButton()->click();
        QCOMPARE(editorText(), QStringLiteral("echo theirs\n"));
        LinkedFileWriter::shared().flushAndWait();
        QCOMPARE(fileBytes(file), QByteArray("echo theirs\n"));
    }
    QVERIFY(bar()->isHidden());
    // Following goes on: typing writes again.
    editor->moveCursor(QTextCursor::End);
    typeLine(editor, "# more");
    LinkedFileWriter::shared().flushAndWait();
    QCOMPARE(fileBytes(file), editorText().toUtf8());
}

void TestLinkedFileFollower::fileGoneIsSaid_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("deleted") << "rm \"$1\"";
    QTest::newRow("moved away") << "mkdir -p \"$1.d\" && mv \"$1\" \"$1.d/\"";
}
void TestLinkedFileFollower::fileGoneIsSaid() {
    QFETCH(QString, how);
    pane = showLinked(file);
    QVERIFY(pane);
    ScopedLogCapture capture;
    shell(QStringLiteral("set -- '%1'; %2").arg(file, how));
    QTRY_VERIFY(bar()->isVisible());
    QVERIFY2(bar()->message().contains("deleted or moved away"), qPrintable(bar()->message()));
    // The text stays.
    QCOMPARE(editorText(), lines(200));
    QCOMPARE(script->content(), lines(200));

    // The file coming back is followed again.
    shell(QStringLiteral("printf 'echo back\\n' > '%1'").arg(file));
    QTRY_COMPARE(editorText(), QStringLiteral("echo back\n"));
    QVERIFY(bar()->isHidden());
}

void TestLinkedFileFollower::typingWritesCoalescedAndAtTheEnd() {
    LinkedFileWriter::shared().setCoalescingDelay(600000);
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0750), 0);
    pane = showLinked(file);
    QVERIFY(pane);
    const quint64 inode = inodeOf(file);
    HVCodeEditorTextView* editor = pane->codeEditor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    typeLine(editor, "echo typed");
    // Proves the absence of a write per keystroke: the keystrokes are done and the file is as
    // it was (same bytes, same inode).
    QCOMPARE(fileBytes(file), lines(200).toUtf8());
    QCOMPARE(inodeOf(file), inode);
    QVERIFY(script->hasUnwrittenLinkedText());

    // The pane going away writes at once, without waiting for the delay.
    pane.reset();
    QTRY_COMPARE(fileBytes(file), (lines(200) + QStringLiteral("echo typed\n")).toUtf8());
    // The permission bits stay.
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0750));
}

void TestLinkedFileFollower::typingReachesTheFileWithoutAnyOtherStep() {
    pane = showLinked(file);
    QVERIFY(pane);
    HVCodeEditorTextView* editor = pane->codeEditor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::Start);
    typeLine(editor, "# first");
    // The pane stays, nothing is flushed: the coalesced write comes by itself.
    QTRY_COMPARE(fileBytes(file), (QStringLiteral("# first\n") + lines(200)).toUtf8());
    QVERIFY(bar()->isHidden()); // our own write is no outside change
    typeLine(editor, "# second");
    QTRY_COMPARE(fileBytes(file), editorText().toUtf8());
    QVERIFY(bar()->isHidden());
}

void TestLinkedFileFollower::fileSwappedForALinkIsNotWrittenThrough() {
    const QString other = environment->path(QStringLiteral("other.txt"));
    QCOMPARE(FileIO::writeFileAtomically(other, "someone else's file\n"), std::nullopt);
    pane = showLinked(file);
    QVERIFY(pane);
    ScopedLogCapture capture;
    shell(QStringLiteral("ln -sf '%1' '%2'").arg(other, file));
    QTRY_VERIFY(bar()->isVisible());
    QCOMPARE(bar()->message(), QStringLiteral("The linked file was replaced by a link to another "
                                              "file; Tarnwick stopped writing to it."));
    HVCodeEditorTextView* editor = pane->codeEditor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    typeLine(editor, "echo kept");
    pane.reset();
    LinkedFileWriter::shared().flushAndWait();
    QCOMPARE(fileBytes(other), QByteArray("someone else's file\n"));
    QVERIFY(QFileInfo(file).isSymLink());
    // The text stays in Tarnwick.
    QCOMPARE(script->content(), lines(200) + QStringLiteral("echo kept\n"));
    QVERIFY(script->linkedFileRefused());
    QCOMPARE(capture->errors().filter("replaced by a link").size(), 1);
}

void TestLinkedFileFollower::linkMadeAtLinkingIsWrittenThrough() {
    const QString link = environment->path(QStringLiteral("link.sh"));
    QFile::remove(link);
    QVERIFY(QFile::link(file, link));
    pane = showLinked(link);
    QVERIFY(pane);
    HVCodeEditorTextView* editor = pane->codeEditor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    typeLine(editor, "echo through");
    pane.reset();
    LinkedFileWriter::shared().flushAndWait();
    QCOMPARE(fileBytes(file), (lines(200) + QStringLiteral("echo through\n")).toUtf8());
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(!script->linkedFileRefused());
    // Once more, after the write gave the target a new inode.
    script->setContent(QStringLiteral("echo twice\n"));
    LinkedFileWriter::shared().flushAndWait();
    QCOMPARE(fileBytes(file), QByteArray("echo twice\n"));
}

void TestLinkedFileFollower::quittingWritesWhatWasTyped() {
    LinkedFileWriter::shared().setCoalescingDelay(600000);
    // Not shown: closing the windows at the end (which hides a pane, and a hidden pane writes)
    // plays no part.
    pane = showLinked(file, false);
    QVERIFY(pane);
    HVCodeEditorTextView* editor = pane->codeEditor();
    editor->moveCursor(QTextCursor::End);
    typeLine(editor, "echo before quitting");
    QVERIFY(script->hasUnwrittenLinkedText());
    // The way every orderly end goes (the Quit item, the signals): the event loop ends.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    // Written by the time the loop has ended, with the pane still there.
    QCOMPARE(fileBytes(file), (lines(200) + QStringLiteral("echo before quitting\n")).toUtf8());
}

QTEST_MAIN(TestLinkedFileFollower)
#include "tst_linkedfilefollower.moc"
