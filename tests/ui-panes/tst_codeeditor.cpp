/*
 * Checks that HVCodeEditorTextView colours a text the way a fresh pass of the engine would, that
 * colouring never counts as an edit, and that pasted, dropped, typed and copied text stays plain.
 * The highlighter stores its colours as additional formats on each block's layout, so the tests
 * read them there, mainly through firstMismatch, which gives -1 when every character looks as
 * expected. Short texts are coloured before the setter returns and can be compared straight away.
 * Texts sent to the background worker need waitForPendingPass first, or the comparison would see
 * old or missing colours. Tests that press keys show the editor and wait until it is exposed
 * before they type.
 */
#include "CapturingLogger.h"
#include "HVCodeEditorSyntaxtHighlighter.h"
#include "HVCodeEditorTextView.h"
#include "HVFindBar.h"
#include "HighlightExpectations.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The lines start at positions 0, 10, 22, 35 and 57, and the closing newline adds an empty sixth
// block. Tests look up positions with indexOf, but some depend on the order of the lines: the
// comment must stay in block 1, with the assignment right below it.
const QString script = QStringLiteral("#!/bin/sh\n"
                                      "# say hello\n"
                                      "name=\"world\"\n"
                                      "echo \"hello $name\" 42\n"
                                      "if [ -n \"$name\" ]; then exit 0; fi\n");

// An editor set up as the editor pane does it.
std::unique_ptr<HVCodeEditorTextView> makeEditor(const QString& text = script) {
    // The theme and language are set before the text, so the pass that setString starts already
    // uses them and callers can check colours on the returned editor without waiting. The caller
    // owns the editor, which has no parent and is not shown yet.
    auto editor = std::make_unique<HVCodeEditorTextView>();
    editor->resize(600, 400);
    editor->setSyntaxHighlightEnabled(true);
    editor->setLanguage(QStringLiteral("bash"));
    editor->setThemeName(QStringLiteral("solarized-dark"));
    editor->setString(text);
    return editor;
}

// Adds up the lengths of the layout ranges that have a foreground colour. Overlapping ranges count
// twice, so the result is good for comparing with zero or with an earlier count of the same text,
// not as an exact number of characters. Ranges that set only a font trait are left out.
int countColoured(const QPlainTextEdit& editor) {
    int coloured = 0;
    for (QTextBlock b = editor.document()->begin(); b.isValid(); b = b.next()) {
        for (const auto& range : b.layout()->formats()) {
            if (range.format.hasProperty(QTextFormat::ForegroundBrush)) {
                coloured += range.length;
            }
        }
    }
    return coloured;
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot whose name ends in _data supplies
// the rows for its namesake. Each test builds its own editor, so apart from application-wide state
// such as the clipboard nothing carries over from one to the next.
class TestCodeEditor : public QObject {
    Q_OBJECT
private slots:
    void initialStateAndSettings();
    void settingTheTextColoursItAtOnce();
    void typingRecoloursTheWholeText();
    void spansWithoutColourKeepTheSurroundingColour();
    void colouringIsNoEdit();
    void pastingRichTextInsertsItsCharacters_data();
    void pastingRichTextInsertsItsCharacters();
    void droppingRichTextInsertsItsCharacters();
    void copyingGivesPlainText();
    void noAutomaticSubstitutions();
    void disabledHighlightingChangesNothing();
    void unknownLanguageKeepsThePreviousColours();
    void themesWithoutDocumentGiveBlackText_data();
    void themesWithoutDocumentGiveBlackText();
    void turningHighlightingOffAndOn();
    void themeWithoutBackgroundKeepsTheStandardBackground();
    void largeTextsAreColouredOffTheMainThreadWithTheSameResult();
    void editsDuringPassesEndInTheFinalColours();
    void coloursAreDrawnFarFromTheStart();
    void findBar();
    void endOfEditingIsReported();
};

// The editor and its highlighter keep separate settings: the editor starts switched off and
// without a theme name, while its highlighter starts enabled with solarized-dark. Code that reads
// one must not assume the other agrees until the setters have been called.
void TestCodeEditor::initialStateAndSettings() {
    HVCodeEditorTextView editor;
    QCOMPARE(editor.isSyntaxHighlightEnabled(), false);
    QCOMPARE(editor.language(), QStringLiteral("bash"));
    QCOMPARE(editor.themeName(), QString());
    QVERIFY(editor.syntaxtHilighter());
    QCOMPARE(editor.syntaxtHilighter()->enabled, true);
    QCOMPARE(editor.syntaxtHilighter()->language, QStringLiteral("bash"));
    QCOMPARE(editor.syntaxtHilighter()->themeName, QStringLiteral("solarized-dark"));
    QCOMPARE(editor.syntaxtHilighter()->themeAttributes().fontName, QStringLiteral("Monaco"));
    QCOMPARE(HVCodeEditorTextView::exposedBindings(),
             (QStringList{"isSyntaxHighlightEnabled", "language", "themeName"}));
    // QFontInfo describes the font that is really used, not the one asked for, so this holds even
    // on a machine without the requested family.
    QVERIFY(QFontInfo(editor.document()->defaultFont()).fixedPitch());
    QCOMPARE(editor.document()->defaultFont().pointSizeF(), 13.0);
    QVERIFY(editor.isUndoRedoEnabled());
    QVERIFY(!editor.isReadOnly());
    // Unconfigured, the highlighter still colours with its own defaults.
    editor.setString(script);
    QVERIFY(countColoured(editor) > 0);
}

void TestCodeEditor::settingTheTextColoursItAtOnce() {
    auto editor = makeEditor();
    QCOMPARE(firstMismatch(*editor, "bash", "solarized-dark"), -1);
    QVERIFY(countColoured(*editor) > 0);
    // The plain text between spans has the theme's default colour.
    const ThemeAttributes theme = *BuiltInThemes::theme("solarized-dark");
    // The character before "then" is the space at position 75. It belongs to no token, yet it must
    // carry a format of its own, or it would fall back to the palette's text colour.
    QCOMPARE(lookOf(shownFormat(*editor, script.indexOf("then") - 1)).color,
             theme.defaultAttributes.color->toQColor());
}

void TestCodeEditor::typingRecoloursTheWholeText() {
    auto editor = makeEditor();
    const int secondLine = script.indexOf("name=");
    // Taken before the edit, at position 22, where the assignment starts.
    const Look before = lookOf(shownFormat(*editor, secondLine));
    // A quote opened at the start of line 1 turns the lines below into a string.
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(script.indexOf("# say"));
    editor->setTextCursor(cursor);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    QTest::keyClicks(editor.get(), "echo \"");
    QVERIFY(editor->toPlainText().contains("echo \"# say"));
    QCOMPARE(firstMismatch(*editor, "bash", "solarized-dark"), -1);
    // The six typed characters push the assignment from position 22 to 28, so this reads the same
    // letter as before. Without the added 6 it would look at the line above and prove nothing
    // about the lines below the edit.
    const Look after = lookOf(shownFormat(*editor, secondLine + 6));
    QVERIFY2(!(after == before), "the next line was not re-coloured");
    // Closing it again brings the old colours back.
    QTest::keyClick(editor.get(), Qt::Key_Backspace);
    // The extra letter triggers one more pass on text whose quotes are balanced again, so the
    // comparison covers the insertion as well as the deletion.
    QTest::keyClicks(editor.get(), "x");
    QCOMPARE(firstMismatch(*editor, "bash", "solarized-dark"), -1);
}

void TestCodeEditor::spansWithoutColourKeepTheSurroundingColour() {
    // The theme has no colour for a command substitution: it keeps the string's colour instead
    // of turning black on the dark background.
    const QString text = QStringLiteral("echo \"at $(date +%H) now\"\n");
    auto editor = makeEditor(text);
    const ThemeAttributes theme = *BuiltInThemes::theme("solarized-dark");
    const QColor string = theme.string->color->toQColor();
    // The first "at" is at position 6, inside the string but before the substitution. The next two
    // lookups, at 9 and 16, fall on the substitution's opening and on its argument, and all three
    // must show the string's colour.
    QCOMPARE(lookOf(shownFormat(*editor, text.indexOf("at"))).color, string);
    QCOMPARE(lookOf(shownFormat(*editor, text.indexOf("$("))).color, string);
    QCOMPARE(lookOf(shownFormat(*editor, text.indexOf("+%H"))).color, string);
    QCOMPARE(firstMismatch(*editor, "bash", "solarized-dark"), -1);
    // The same text in the background worker's way.
    auto worker = std::make_unique<HVCodeEditorTextView>();
    // Forced mode has to be set before the text, because setString starts the pass and the choice
    // between worker and main thread is made for that pass. The language is left at its default,
    // bash.
    worker->syntaxtHilighter()->setForcedMode(true);
    worker->setSyntaxHighlightEnabled(true);
    worker->setThemeName("solarized-dark");
    worker->setString(text);
    QVERIFY(worker->syntaxtHilighter()->waitForPendingPass());
    QCOMPARE(lookOf(shownFormat(*worker, text.indexOf("$("))).color, string);
}

// Layout formats lie outside the document's content, so putting them on must leave the modified
// flag, the undo stack and the stringChanged signal alone. If colouring were written as character
// formats instead, undo would step through colours and a freshly loaded script would look edited.
void TestCodeEditor::colouringIsNoEdit() {
    auto editor = makeEditor();
    QVERIFY(!editor->document()->isModified());
    QCOMPARE(editor->document()->availableUndoSteps(), 0);
    QSignalSpy changes(editor.get(), &HVCodeEditorTextView::stringChanged);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor.get(), "echo \"");
    // One change per typed character, none for the colouring.
    QCOMPARE(changes.count(), 6);
    // Remembered after the typing, so that the theme change below can be shown to add no step.
    const int steps = editor->document()->availableUndoSteps();
    editor->setThemeName("github");
    editor->setLanguage("bash");
    QCOMPARE(editor->document()->availableUndoSteps(), steps);
    QCOMPARE(changes.count(), 6);
    // Undo takes back the typing, not the colours.
    while (editor->document()->isUndoAvailable()) {
        editor->undo();
    }
    QCOMPARE(editor->toPlainText(), script);
    QVERIFY(!editor->document()->isModified());
    // The theme set in between survives the undo: the restored text shows github's colours, not
    // those it had when it was loaded.
    QCOMPARE(firstMismatch(*editor, "bash", "github"), -1);
}

// The second row offers HTML alone, so the editor has to derive the plain characters itself. With
// only the first row, an editor that simply preferred the text version would pass.
void TestCodeEditor::pastingRichTextInsertsItsCharacters_data() {
    QTest::addColumn<bool>("withPlainText");
    QTest::newRow("html and text") << true;
    QTest::newRow("html only") << false;
}

void TestCodeEditor::pastingRichTextInsertsItsCharacters() {
    QFETCH(bool, withPlainText);
    auto editor = makeEditor("echo done\n");
    // The clipboard takes ownership in setMimeData, so the object is allocated with new and not
    // deleted here.
    auto* data = new QMimeData;
    data->setHtml("<p><b style=\"color:#ff0000;font-family:Times;font-size:30pt\">ls</b>"
                  "<i> -la</i></p>");
    if (withPlainText) {
        data->setText("ls -la");
    }
    QApplication::clipboard()->setMimeData(data);
    editor->moveCursor(QTextCursor::Start);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    QTest::keyClick(editor.get(), Qt::Key_V, Qt::ControlModifier);
    // The pasted characters join the existing line directly: the HTML paragraph must not bring a
    // line break with it.
    QCOMPARE(editor->toPlainText(), QStringLiteral("ls -laecho done\n"));
    // No character format of its own came with it: only the highlighter's colours show.
    for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next()) {
        // A fragment's charFormat is what the document itself stores, while the highlighter's
        // colours are in the block layout. Any colour, family or size found here would therefore
        // have come from the clipboard.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QVERIFY(!format.hasProperty(QTextFormat::ForegroundBrush));
            QVERIFY(!format.hasProperty(QTextFormat::FontFamilies));
            QVERIFY(!format.hasProperty(QTextFormat::FontPointSize));
        }
    }
    QCOMPARE(firstMismatch(*editor, "bash", "solarized-dark"), -1);
}

// Sends the drag events by hand, since no other program is there to start a drag. They go to the
// viewport, which is the widget that receives them in a scroll area, in the order of a real drag:
// enter, move, drop.
void TestCodeEditor::droppingRichTextInsertsItsCharacters() {
    auto editor = makeEditor("echo done\n");
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    QMimeData data;
    data.setHtml("<span style=\"color:#00ff00;font-size:40pt\">pwd; </span>");
    // A cursor made from the document stands at position 0, so the drop lands before the first
    // character and the expected text starts with the dropped one.
    const QPoint at = editor->cursorRect(QTextCursor(editor->document())).center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &drop);
    QCOMPARE(editor->toPlainText(), QStringLiteral("pwd; echo done\n"));
    for (auto it = editor->document()->begin().begin(); !it.atEnd(); ++it) {
        QVERIFY(!it.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush));
        QVERIFY(!it.fragment().charFormat().hasProperty(QTextFormat::FontPointSize));
    }
}

// The selection is highlighted when it is copied, so a copy that took the colours along would show
// up as an HTML version on the clipboard.
void TestCodeEditor::copyingGivesPlainText() {
    auto editor = makeEditor("echo one\necho two\n");
    editor->selectAll();
    editor->copy();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), QStringLiteral("echo one\necho two\n"));
    QVERIFY(!data->hasHtml());
}

// The typed line holds what text fields like to rewrite: straight quotes, an apostrophe, a double
// hyphen, a misspelt word and a web address. In a script any such change could alter what it does.
void TestCodeEditor::noAutomaticSubstitutions() {
    auto editor = makeEditor(QString());
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    QTest::keyClicks(editor.get(), "echo \"it's\" -- teh http://example.com");
    QCOMPARE(editor->toPlainText(), QStringLiteral("echo \"it's\" -- teh http://example.com"));
}

void TestCodeEditor::disabledHighlightingChangesNothing() {
    auto editor = makeEditor();
    // This switches off the highlighter itself, not the editor's setting. The editor's setting
    // would clear the colours, whereas here the existing ones must stay as they are.
    editor->syntaxtHilighter()->enabled = false;
    QList<QList<QTextLayout::FormatRange>> before;
    for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next()) {
        before << b.layout()->formats();
    }
    // Created after makeEditor, so the pass that coloured the initial text is not counted.
    QSignalSpy applied(editor->syntaxtHilighter(),
                       &HVCodeEditorSyntaxtHighlighter::highlightApplied);
    QTextCursor cursor(editor->document());
    cursor.setPosition(script.indexOf("# say"));
    // The insertion has no newline, so the number of blocks stays the same and each index still
    // matches its entry in the saved list. Position 10 is the start of block 1, the one skipped
    // below.
    cursor.insertText("echo \"");
    QCOMPARE(applied.count(), 0);
    // Every block other than the edited one keeps its formats exactly.
    int index = 0;
    for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next(), ++index) {
        if (index != 1) {
            QCOMPARE(b.layout()->formats(), before[index]);
        }
    }
}

void TestCodeEditor::unknownLanguageKeepsThePreviousColours() {
    auto editor = makeEditor();
    const int coloured = countColoured(*editor);
    // The capture must exist before the language changes, because the message is logged during
    // that call.
    ScopedLogCapture capture(LogLevel::all);
    editor->setLanguage("no-such-language");
    QVERIFY(capture->messages("debug").join("\n").contains("jsContext exception: "));
    QCOMPARE(countColoured(*editor), coloured);
    QCOMPARE(firstMismatch(*editor, "bash", "solarized-dark"), -1);
    // Replacing the text discards the old blocks' formats, and with the language still unknown no
    // pass supplies new ones, so the count drops to zero.
    editor->setString(script + "echo more\n");
    // The old lines keep their colours; nothing new is coloured by the highlighter.
    QCOMPARE(countColoured(*editor), 0);
}

void TestCodeEditor::themesWithoutDocumentGiveBlackText_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("darkula") << "darkula";
    QTest::newRow("unknown") << "no-such-theme";
    // No name at all is the automatic theme (tst_settingseffects), not plain text.
}

// Without a theme document the highlighter still puts a format on each visible character, black in
// a 13 point fixed-pitch font, and the editor keeps the application's base colour. Newlines are
// skipped because no character is drawn there.
void TestCodeEditor::themesWithoutDocumentGiveBlackText() {
    QFETCH(QString, name);
    auto editor = makeEditor();
    editor->setThemeName(name);
    QVERIFY(!editor->syntaxtHilighter()->themeAttributes().backgroundColor);
    for (int i = 0; i < script.size(); ++i) {
        if (script[i] == QLatin1Char('\n')) {
            continue;
        }
        const QTextCharFormat format = shownFormat(*editor, i);
        QCOMPARE(format.foreground().color(), QColor(Qt::black));
        QVERIFY(QFontInfo(format.font()).fixedPitch());
        QCOMPARE(format.font().pointSizeF(), 13.0);
    }
    QCOMPARE(editor->palette().color(QPalette::Base),
             QApplication::palette().color(QPalette::Base));
}

// Switching off has to undo both effects of a theme, the layout formats and the background in the
// palette. Switching on again must colour the whole current text, including the line inserted in
// the meantime.
void TestCodeEditor::turningHighlightingOffAndOn() {
    auto editor = makeEditor();
    const QColor background = BuiltInThemes::theme("solarized-dark")->backgroundColor->toQColor();
    QCOMPARE(editor->palette().color(QPalette::Base), background);
    editor->setSyntaxHighlightEnabled(false);
    QCOMPARE(countColoured(*editor), 0);
    for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next()) {
        QVERIFY(b.layout()->formats().isEmpty());
    }
    QCOMPARE(editor->palette().color(QPalette::Base),
             QApplication::palette().color(QPalette::Base));
    // Typing while off colours nothing.
    QTextCursor(editor->document()).insertText("echo \"x\"\n");
    QCOMPARE(countColoured(*editor), 0);
    editor->setSyntaxHighlightEnabled(true);
    QCOMPARE(firstMismatch(*editor, "bash", "solarized-dark"), -1);
    QCOMPARE(editor->palette().color(QPalette::Base), background);
}

// Covers a theme that has token colours but no background: the solarized-dark background set by
// makeEditor must be withdrawn, not left behind under the new colours.
void TestCodeEditor::themeWithoutBackgroundKeepsTheStandardBackground() {
    auto editor = makeEditor();
    editor->setThemeName("magula");
    QVERIFY(!editor->syntaxtHilighter()->themeAttributes().backgroundColor);
    QCOMPARE(editor->palette().color(QPalette::Base),
             QApplication::palette().color(QPalette::Base));
    QCOMPARE(firstMismatch(*editor, "bash", "magula"), -1);
}

// Runs the same text and the same edit through both ways of colouring and compares the formats
// block by block. The text has 2400 lines, enough for the highlighter to choose the worker without
// being forced.
void TestCodeEditor::largeTextsAreColouredOffTheMainThreadWithTheSameResult() {
    QString text;
    for (int i = 0; i < 1200; ++i) {
        text += QStringLiteral("value_%1=\"line %1\" # note %1\necho \"$value_%1\" | grep -c x\n")
                    .arg(i);
    }
    auto synchronous = std::make_unique<HVCodeEditorTextView>();
    // Forced mode false keeps even this long text on the main thread, which makes this editor the
    // reference; no pass may be pending once setString returns.
    synchronous->syntaxtHilighter()->setForcedMode(false);
    synchronous->setSyntaxHighlightEnabled(true);
    synchronous->setThemeName("monokai");
    synchronous->setString(text);
    QVERIFY(!synchronous->syntaxtHilighter()->isPassPending());

    auto editor = std::make_unique<HVCodeEditorTextView>();
    editor->setSyntaxHighlightEnabled(true);
    editor->setThemeName("monokai");
    editor->setString(text);
    // By its cost this text goes to the worker.
    QVERIFY(editor->syntaxtHilighter()->isPassPending());
    QVERIFY(editor->syntaxtHilighter()->waitForPendingPass());
    // An unclosed quote at the very start affects the lines after it, so a worker that recoloured
    // only the edited line would be found out.
    const QString edited = QStringLiteral("echo \"");
    QTextCursor(editor->document()).insertText(edited);
    QTextCursor(synchronous->document()).insertText(edited);
    QVERIFY(editor->syntaxtHilighter()->waitForPendingPass());
    QTextBlock a = editor->document()->begin();
    QTextBlock b = synchronous->document()->begin();
    int compared = 0;
    for (; a.isValid() && b.isValid(); a = a.next(), b = b.next(), ++compared) {
        QCOMPARE(a.layout()->formats(), b.layout()->formats());
    }
    // The loop stops at the shorter document, so this makes sure that it reached the end and that
    // all 2401 blocks were compared, the empty last one included.
    QCOMPARE(compared, editor->document()->blockCount());
    QVERIFY(countColoured(*editor) > 0);
}

void TestCodeEditor::editsDuringPassesEndInTheFinalColours() {
    QString text;
    for (int i = 0; i < 800; ++i) {
        text += QStringLiteral("echo %1 \"two\" # three\n").arg(i);
    }
    auto editor = std::make_unique<HVCodeEditorTextView>();
    editor->syntaxtHilighter()->setForcedMode(true);
    editor->setSyntaxHighlightEnabled(true);
    editor->setThemeName("solarized-dark");
    QSignalSpy applied(editor->syntaxtHilighter(),
                       &HVCodeEditorSyntaxtHighlighter::highlightApplied);
    editor->setString(text);
    // Several edits in a row before any result arrives: at most one pass at a time is on its
    // way, and the colours end as a whole pass of the final text gives them.
    for (int i = 0; i < 5; ++i) {
        QTextCursor cursor(editor->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("echo \"%1\"\n").arg(i));
    }
    QVERIFY(editor->syntaxtHilighter()->waitForPendingPass());
    QVERIFY(applied.count() >= 1);
    // Setting the text and the five insertions make six changes. Fewer than six applied results
    // means that some passes were merged or dropped as outdated.
    QVERIFY(applied.count() < 6);
    QCOMPARE(firstMismatch(*editor, "bash", "solarized-dark"), -1);
}

// The pixels of exactly this colour in the editor's viewport as drawn.
int pixelsOf(HVCodeEditorTextView& editor, const QColor& color) {
    // The conversion gives every pixel 32 bits, so the rows can be read as QRgb values. Only exact
    // matches count: the blended pixels at the smoothed edges of letters are left out, so callers
    // use a threshold well below the area of the visible text.
    const QImage image = editor.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            count += qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x])) == color.rgb();
        }
    }
    return count;
}

// Checks real pixels, because formats can be present in the layouts without the view having been
// repainted or laid out again. The editor is shown before the text is set, so the colours arrive
// while it is already on screen.
void TestCodeEditor::coloursAreDrawnFarFromTheStart() {
    // Colours put on the text by a background pass are drawn, on screen and further down.
    QString text;
    for (int i = 0; i < 3000; ++i) {
        text += QStringLiteral("echo \"line %1\"\n").arg(i);
    }
    HVCodeEditorTextView editor;
    editor.resize(500, 300);
    editor.syntaxtHilighter()->setForcedMode(true);
    editor.setSyntaxHighlightEnabled(true);
    editor.setThemeName("solarized-dark");
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QColor string = BuiltInThemes::theme("solarized-dark")->string->color->toQColor();
    editor.setString(text);
    QVERIFY(editor.syntaxtHilighter()->waitForPendingPass());
    QTRY_VERIFY(pixelsOf(editor, string) > 100);
    // Far down, where nothing was laid out when the colours came.
    editor.moveCursor(QTextCursor::End);
    editor.ensureCursorVisible();
    QTRY_VERIFY(pixelsOf(editor, string) > 100);
    QCOMPARE(firstMismatch(editor, "bash", "solarized-dark"), -1);
    // Turned off, nothing is drawn in the theme's colours.
    editor.setSyntaxHighlightEnabled(false);
    QTRY_COMPARE(pixelsOf(editor, string), 0);
}

// The three words start at positions 5, 14 and 23. Ignoring case, Return goes from 5 to 14 and
// Shift+Return goes back to 5. With the case box checked, 14 is the only match, so the next search
// passes over 23 and wraps around to 14.
void TestCodeEditor::findBar() {
    auto editor = makeEditor("echo One\necho one\necho ONE\n");
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    editor->setFocus();
    QVERIFY(!editor->findBar()->isVisible());
    QTest::keyClick(editor.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(editor->findBar()->isVisible());
    QLineEdit* field = editor->findBar()->searchField();
    QTRY_VERIFY(field->hasFocus());
    // It looks like the window around it, not like the themed code.
    QVERIFY(editor->palette().color(QPalette::Base) !=
            QApplication::palette().color(QPalette::Base));
    // The field is a child of the themed editor and would inherit its palette and code font, so
    // both have to be reset for it explicitly.
    QCOMPARE(field->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    QCOMPARE(field->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));
    QCOMPARE(field->font(), QApplication::font());
    QTest::keyClicks(field, "one");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(editor->textCursor().selectionStart(), 5);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(editor->textCursor().selectionStart(), 14);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(editor->textCursor().selectionStart(), 5);
    editor->findBar()->matchCaseBox()->setChecked(true);
    QTest::keyClick(field, Qt::Key_Return);
    // Only the lower-case line matches: found again after wrapping around.
    QCOMPARE(editor->textCursor().selectionStart(), 14);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(editor->textCursor().selectionStart(), 14);
    field->setText("missing");
    // A failed search reports false and also leaves a message in the status label, so the user
    // sees why the selection did not move.
    QVERIFY(!editor->findBar()->findNext());
    QVERIFY(!editor->findBar()->statusLabel()->text().isEmpty());
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!editor->findBar()->isVisible());
    QTRY_VERIFY(editor->hasFocus());
    // The search does not change the text.
    QCOMPARE(editor->toPlainText(), QStringLiteral("echo One\necho one\necho ONE\n"));
}

// The signal needs both an edit and the loss of focus. Leaving without typing gives none, typing
// alone gives none, and leaving after two typed letters gives exactly one, not one per letter.
void TestCodeEditor::endOfEditingIsReported() {
    QWidget window;
    // Both widgets belong to the window on the stack, which deletes them at the end of the test.
    auto* editor = new HVCodeEditorTextView(&window);
    auto* other = new QLineEdit(&window);
    editor->setGeometry(0, 0, 300, 200);
    other->setGeometry(0, 210, 300, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy ended(editor, &HVCodeEditorTextView::textDidEndEditing);
    editor->setFocus();
    // Focus changes may arrive late under a window manager, so each one is awaited before the next
    // step; otherwise the keys or the count could come too early.
    QTRY_VERIFY(editor->hasFocus());
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(ended.count(), 0); // no edit, no end of editing
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClicks(editor, "ls");
    QCOMPARE(ended.count(), 0);
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(ended.count(), 1);
}

QTEST_MAIN(TestCodeEditor)
#include "tst_codeeditor.moc"
