// The colours shown stay on the characters they belong to while the text is edited: between
// passes, with a language the engine does not know, and when a pass on the worker finishes
// after newer edits (it is applied, mapped through those edits, and a new pass follows).

#include "HVCodeEditorSyntaxtHighlighter.h"
#include "HVCodeEditorTextView.h"
#include "HighlightExpectations.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString script = QStringLiteral("#!/bin/bash\n"
                                      "# say hello\n"
                                      "name=\"world\"\n"
                                      "echo \"hello $name\" 42\n"
                                      "\n"
                                      "if [ -n \"$name\" ]; then exit 0; fi\n");

// One thing the user does: select `length` characters from `position` (none: the cursor goes
// there), then type, press a key or paste.
struct Step {
    QString op; // "type", "paste", "return", "delete", "backspace"
    int position = 0;
    int length = 0;
    QString text;
};
using Steps = QList<Step>;

// The text and the look of each of its characters, edited the way the editor is: characters
// that stay keep their look, inserted ones take the look of the nearest character before them
// (of the one right after them on the same line when none precedes them).
struct LookedText {
    QString text;
    std::vector<Look> looks;

    void edit(int position, int removed, const QString& inserted) {
        Look inherited;
        int before = position - 1;
        while (before >= 0 && text[before] == QLatin1Char('\n')) {
            --before;
        }
        if (before >= 0) {
            inherited = looks[static_cast<std::size_t>(before)];
        } else if (position + removed < text.size() &&
                   text[position + removed] != QLatin1Char('\n')) {
            inherited = looks[static_cast<std::size_t>(position + removed)];
        }
        text.replace(position, removed, inserted);
        auto at = looks.begin() + position;
        at = looks.erase(at, at + removed);
        looks.insert(at, static_cast<std::size_t>(inserted.size()), inherited);
    }

    void perform(const Step& step) {
        if (step.op == "type" || step.op == "paste") {
            edit(step.position, step.length, step.text);
        } else if (step.op == "return") {
            edit(step.position, step.length, QStringLiteral("\n"));
        } else if (step.op == "delete") {
            edit(step.position, qMax(step.length, 1), QString());
        } else if (step.op == "backspace") {
            step.length > 0 ? edit(step.position, step.length, QString())
                            : edit(step.position - 1, 1, QString());
        }
    }
};

LookedText shownLooks(const QPlainTextEdit& editor) {
    LookedText shown{editor.toPlainText(), {}};
    for (int i = 0; i < shown.text.size(); ++i) {
        shown.looks.push_back(lookOf(shownFormat(editor, i)));
    }
    return shown;
}

LookedText expectedLooks(const QString& text, const QString& language) {
    LookedText expected{text, {}};
    for (const QTextCharFormat& format : expectedFormats(text, language, "solarized-dark")) {
        expected.looks.push_back(lookOf(format));
    }
    return expected;
}

// Empty when every character but the line breaks looks as expected, else the first that does not.
QString difference(const LookedText& shown, const LookedText& expected) {
    if (shown.text != expected.text) {
        return QStringLiteral("the text is \"%1\", expected \"%2\"").arg(shown.text, expected.text);
    }
    for (int i = 0; i < shown.text.size(); ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (shown.text[i] != QLatin1Char('\n') && !(shown.looks[index] == expected.looks[index])) {
            std::unique_ptr<char[]> got(toString(shown.looks[index]));
            std::unique_ptr<char[]> want(toString(expected.looks[index]));
            return QStringLiteral("character %1 ('%2' in \"%3\") looks %4, expected %5")
                .arg(i)
                .arg(shown.text[i])
                .arg(shown.text.mid(qMax(0, i - 8), 16).replace('\n', "\\n"), got.get(),
                     want.get());
        }
    }
    return {};
}

void perform(HVCodeEditorTextView& editor, const Step& step) {
    QTextCursor cursor(editor.document());
    cursor.setPosition(step.position);
    cursor.setPosition(step.position + step.length, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    if (step.op == "type") {
        QTest::keyClicks(&editor, step.text);
    } else if (step.op == "paste") {
        QApplication::clipboard()->setText(step.text);
        QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
    } else if (step.op == "return") {
        QTest::keyClick(&editor, Qt::Key_Return);
    } else if (step.op == "delete") {
        QTest::keyClick(&editor, Qt::Key_Delete);
    } else if (step.op == "backspace") {
        QTest::keyClick(&editor, Qt::Key_Backspace);
    }
}

std::unique_ptr<HVCodeEditorTextView> makeEditor(bool onWorker) {
    auto editor = std::make_unique<HVCodeEditorTextView>();
    editor->resize(600, 400);
    editor->syntaxtHilighter()->setForcedMode(onWorker);
    editor->setSyntaxHighlightEnabled(true);
    editor->setLanguage(QStringLiteral("bash"));
    editor->setThemeName(QStringLiteral("solarized-dark"));
    editor->setString(script);
    editor->show();
    return editor;
}

int at(const QString& marker, int offset = 0) {
    return static_cast<int>(script.indexOf(marker)) + offset;
}

} // namespace

Q_DECLARE_METATYPE(Step)

class TestColourMoves : public QObject {
    Q_OBJECT
private slots:
    void coloursStayOnTheirCharacters_data();
    void coloursStayOnTheirCharacters();
};

void TestColourMoves::coloursStayOnTheirCharacters_data() {
    QTest::addColumn<bool>("passInFlight");
    QTest::addColumn<Steps>("steps");
    const QList<std::pair<const char*, Steps>> rows = {
        {"type inside a string", {{"type", at("hello", 2), 0, "x"}}},
        {"type at the start of a line", {{"type", at("name="), 0, "yy"}}},
        {"type at the very start", {{"type", 0, 0, "q"}}},
        {"type on an empty line", {{"type", at("\n\nif", 1), 0, "ls"}}},
        {"backspace inside a word", {{"backspace", at("world", 3), 0, {}}}},
        {"delete a line break", {{"delete", at("hello\n"), 0, {}}}},
        {"backspace at the start of a line", {{"backspace", at("echo"), 0, {}}}},
        {"return in the middle of a line", {{"return", at("$name\" 42"), 0, {}}}},
        {"replace a selection across lines",
         {{"type", at("hello\n", 2), at("$name\" 42") - at("hello\n", 2), "z"}}},
        {"paste several lines", {{"paste", at("42"), 0, "a=1\n# c\nb"}}},
        {"delete a selection", {{"delete", at("say"), 9, {}}}},
        {"select all and type", {{"type", 0, static_cast<int>(script.size()), "w"}}},
        {"several edits",
         {{"type", at("hello", 2), 0, "x"},
          {"return", at("then") + 1, 0, {}},
          {"backspace", at("world", 1) + 1, 0, {}},
          {"type", 3, 0, "\""}}},
    };
    for (const auto& [name, steps] : rows) {
        QTest::addRow("unknown language, %s", name) << false << steps;
        QTest::addRow("pass in flight, %s", name) << true << steps;
    }
}

void TestColourMoves::coloursStayOnTheirCharacters() {
    QFETCH(bool, passInFlight);
    QFETCH(Steps, steps);
    auto editor = makeEditor(passInFlight);
    HVCodeEditorSyntaxtHighlighter* highlighter = editor->syntaxtHilighter();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    QVERIFY(highlighter->waitForPendingPass());
    LookedText expected = shownLooks(*editor);
    QCOMPARE(difference(expected, expectedLooks(script, "bash")), QString());

    if (!passInFlight) {
        editor->setLanguage(QStringLiteral("no-such-language"));
        for (const Step& step : steps) {
            perform(*editor, step);
            expected.perform(step);
            QVERIFY(highlighter->waitForPendingPass());
            QCOMPARE(difference(shownLooks(*editor), expected), QString());
        }
        return;
    }

    // A first edit, and its pass handed to the worker; the steps are made before the event loop
    // runs again, so before the pass can come back.
    const Step first{"type", static_cast<int>(script.size()), 0, " "};
    perform(*editor, first);
    expected.perform(first);
    LookedText passed = expectedLooks(script + " ", "bash");
    QSignalSpy applied(highlighter, &HVCodeEditorSyntaxtHighlighter::highlightApplied);
    QCoreApplication::sendPostedEvents(highlighter, QEvent::MetaCall);
    QVERIFY(highlighter->isPassPending());
    for (const Step& step : steps) {
        perform(*editor, step);
        expected.perform(step);
        passed.perform(step);
    }
    QCOMPARE(applied.count(), 0);
    // Until the pass comes back, the colours shown move with the text.
    QCOMPARE(difference(shownLooks(*editor), expected), QString());

    // The pass comes back: it is applied, moved through the edits, and is not the last one.
    LookedText firstApplied;
    bool stillPending = false;
    const auto connection =
        connect(highlighter, &HVCodeEditorSyntaxtHighlighter::highlightApplied, this, [&] {
            if (firstApplied.text.isNull()) {
                firstApplied = shownLooks(*editor);
                stillPending = highlighter->isPassPending();
            }
        });
    QTRY_VERIFY(!firstApplied.text.isNull());
    disconnect(connection);
    QVERIFY2(stillPending, "the first pass applied was not the one started before the edits");
    QCOMPARE(difference(firstApplied, passed), QString());

    // Then the pass of the current text gives the final colours.
    QVERIFY(highlighter->waitForPendingPass());
    QCOMPARE(difference(shownLooks(*editor), expectedLooks(editor->toPlainText(), "bash")),
             QString());
}

QTEST_MAIN(TestColourMoves)
#include "tst_colourmoves.moc"
