// The script editor gives back exactly the text it was given plus the user's edits: every
// character and line end as it was, in the record, the library file and a linked file.
#include "Bookmark.h"
#include "EditScriptViewController.h"
#include "FileIO.h"
#include "HVCodeEditorTextView.h"
#include "LinkedFileWriter.h"
#include "ScriptsManager.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// The "content" of the first record of the library file, as UTF-8.
QByteArray savedContent(const QString& libraryFile) {
    const auto data = FileIO::readWholeFile(libraryFile);
    if (!data) {
        return "<no library>";
    }
    const auto json = nlohmann::json::parse(data->toStdString(), nullptr, false);
    if (!json.is_array() || json.empty()) {
        return "<no record>";
    }
    return QByteArray::fromStdString(json[0]["content"].get<std::string>());
}

// The document position of the '|' in `marked`: the document keeps one character per line end.
int documentPosition(const QString& marked) {
    const QString before = marked.left(marked.indexOf(QLatin1Char('|')));
    return static_cast<int>(before.size() - before.count(QStringLiteral("\r\n")));
}

} // namespace

class TestEditorText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void oneEditKeepsEverythingElse_data();
    void oneEditKeepsEverythingElse();
    void manyEditsKeepTheLineEndsInStep();

private:
    // Shows `script` in a pane, types `key` at the marked place and closes the pane.
    void editInPane(const ScriptPtr& script, int position, int key,
                    Qt::KeyboardModifiers modifiers);

    std::unique_ptr<TestEnvironment> environment;
};

void TestEditorText::initTestCase() {
    environment = std::make_unique<TestEnvironment>();
    UserDefaults::standard().registerDefaults({{"UseSyntaxtHighlighting", true}});
}

void TestEditorText::oneEditKeepsEverythingElse_data() {
    // `marked`: the text, '|' where the key is typed; `expected`: the text after it, UTF-8.
    QTest::addColumn<QString>("marked");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QByteArray>("expected");
    const int none = Qt::NoModifier;
    QTest::newRow("no-break space")
        << QStringLiteral("echo\u00A0a|b\u00A0\n") << int(Qt::Key_X) << none
        << QByteArray("echo\xC2\xA0"
                      "axb\xC2\xA0\n");
    QTest::newRow("CRLF") << QStringLiteral("a\r\nb|c\r\nd\r\n") << int(Qt::Key_X) << none
                          << QByteArray("a\r\nbxc\r\nd\r\n");
    QTest::newRow("lone CR") << QStringLiteral("a\rb|c\rd") << int(Qt::Key_X) << none
                             << QByteArray("a\rbxc\rd");
    QTest::newRow("mixed line ends") << QStringLiteral("a\r\nb\nc|d\re\r\n") << int(Qt::Key_X)
                                     << none << QByteArray("a\r\nb\ncxd\re\r\n");
    QTest::newRow("U+2028 and U+2029")
        << QStringLiteral("a\u2028b|c\u2029d") << int(Qt::Key_X) << none
        << QByteArray("a\xE2\x80\xA8"
                      "bxc\xE2\x80\xA9"
                      "d");
    QTest::newRow("tabs") << QStringLiteral("\tif x;|\n\t\tthen\n") << int(Qt::Key_X) << none
                          << QByteArray("\tif x;x\n\t\tthen\n");
    QTest::newRow("byte-order mark") << QStringLiteral("\uFEFFecho |hi\n") << int(Qt::Key_X) << none
                                     << QByteArray("\xEF\xBB\xBF"
                                                   "echo xhi\n");
    QTest::newRow("no final line end") << QStringLiteral("echo a\necho b|c") << int(Qt::Key_X)
                                       << none << QByteArray("echo a\necho bxc");
    QTest::newRow("outside the BMP")
        << QStringLiteral("echo \U0001F600|\U0001F389\n") << int(Qt::Key_X) << none
        << QByteArray("echo \xF0\x9F\x98\x80x\xF0\x9F\x8E\x89\n");
    QTest::newRow("new line in a CRLF file")
        << QStringLiteral("a\r\nb|c\r\n") << int(Qt::Key_Return) << none
        << QByteArray("a\r\nb\r\nc\r\n");
    QTest::newRow("new last line in a CRLF file")
        << QStringLiteral("a\r\nbc|") << int(Qt::Key_Return) << none << QByteArray("a\r\nbc\r\n");
    QTest::newRow("new line in a CR file")
        << QStringLiteral("a\rb|c") << int(Qt::Key_Return) << none << QByteArray("a\rb\rc");
    QTest::newRow("new line next to a CRLF in a mixed file")
        << QStringLiteral("a\nb|\r\nc\n") << int(Qt::Key_Return) << none
        << QByteArray("a\nb\r\n\r\nc\n");
    QTest::newRow("joining lines of a mixed file")
        << QStringLiteral("a\r\n|b\nc") << int(Qt::Key_Backspace) << none << QByteArray("ab\nc");
    QTest::newRow("Shift+Return is a new line") << QStringLiteral("a|b\n") << int(Qt::Key_Return)
                                                << int(Qt::ShiftModifier) << QByteArray("a\nb\n");
}

void TestEditorText::editInPane(const ScriptPtr& script, int position, int key,
                                Qt::KeyboardModifiers modifiers) {
    ScriptsManager manager;
    manager.scripts.set({script});
    auto pane = std::make_unique<EditScriptViewController>(script);
    pane->setScriptsManager(&manager);
    pane->resize(700, 500);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    HVCodeEditorTextView* editor = pane->codeEditor();
    editor->setFocus();
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(position);
    editor->setTextCursor(cursor);
    QTest::keyClick(editor, Qt::Key(key), modifiers);
    pane.reset(); // saves the library and hands the linked file its text
}

void TestEditorText::oneEditKeepsEverythingElse() {
    QFETCH(QString, marked);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QByteArray, expected);
    const QString original = QString(marked).remove(QLatin1Char('|'));
    const int position = documentPosition(marked);

    // A record of the library.
    auto script = Script::create("Text", original, false);
    editInPane(script, position, key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(script->internalContent().toUtf8(), expected);
    QCOMPARE(savedContent(environment->libraryFile()), expected);

    // A record linked to a file: the file is read, edited and written back.
    const QString file = environment->path("linked.txt");
    QCOMPARE(FileIO::writeFileAtomically(file, original.toUtf8()), std::nullopt);
    auto linked = Script::create("Linked", QString(), false);
    linked->setBookmark(*Bookmark::create(file));
    editInPane(linked, position, key, Qt::KeyboardModifiers(modifiers));
    LinkedFileWriter::shared().flushAndWait();
    QCOMPARE(*FileIO::readWholeFile(file), expected);
    QCOMPARE(savedContent(environment->libraryFile()), expected);
}

// Edits of every kind (typing, deleting across lines, pasting several lines, undo and redo) on a
// text with every kind of line end: the text the editor gives back always has the document's
// characters and one line end per line, and the line ends away from the edits stay as they were.
void TestEditorText::manyEditsKeepTheLineEndsInStep() {
    HVCodeEditorTextView editor;
    editor.resize(600, 400);
    QString text;
    const QStringList ends{"\n", "\r\n", "\r", QStringLiteral("\u2029")};
    for (int i = 0; i < 300; ++i) {
        text += QStringLiteral("line %1 \u00A0\t\U0001F600").arg(i) + ends[i % ends.size()];
    }
    editor.setString(text);
    QCOMPARE(editor.exactString(), text);
    QRandomGenerator random(16);
    for (int step = 0; step < 400; ++step) {
        QTextCursor cursor(editor.document());
        const int length = editor.document()->characterCount() - 1;
        const int at = static_cast<int>(random.bounded(length + 1));
        cursor.setPosition(at);
        switch (random.bounded(6)) {
        case 0:
            cursor.insertText(QStringLiteral("x"));
            break;
        case 1:
            cursor.insertText(QStringLiteral("a\nb\r\nc"));
            break;
        case 2:
            cursor.setPosition(std::min(length, at + static_cast<int>(random.bounded(40))),
                               QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            break;
        case 3:
            cursor.insertBlock();
            break;
        case 4:
            editor.undo();
            break;
        default:
            editor.redo();
            break;
        }
        const QString plain =
            editor.document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        QCOMPARE(editor.string(), plain);
        // Every line end made a line feed: the document's text.
        QString exact = editor.exactString();
        exact.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'))
            .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        QCOMPARE(exact, plain);
    }
    // The lines nobody touched at the end kept their own ends.
    editor.moveCursor(QTextCursor::End);
    const QString tail = editor.exactString().right(200);
    QVERIFY(tail.contains(QStringLiteral("\r\n")));
    QVERIFY(tail.contains(QChar::ParagraphSeparator));
}

QTEST_MAIN(TestEditorText)
#include "tst_editortext.moc"
