// The highlight.js bridge against the real bundle in a real JavaScriptCore context.

#include "BuiltInThemes.h"
#include "CapturingLogger.h"
#include "SyntaxHighlight.h"
#include "ThemeAttributes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// One record that a test expects: a place in the code, counted in UTF-16 code units, and the class
// names that decide its format. The engine's ranges carry no class names, so formatFor() turns
// these into a format to compare with.
struct Expected {
    qint64 location;
    qint64 length;
    QStringList classes; // empty for the whole-text record
};

// A theme in which every styled class is distinguishable, with one class (keyword) that has a
// trait and no colour, so that "no colour" and "the default colour" can be told apart.
const char* testTheme = R"({
    "fontSize": 11,
    "defaultAttributes": {"color": "#101010", "textAttributes": []},
    "comment": {"color": "#00AA00", "textAttributes": ["italic"]},
    "string": {"color": "#AA0000", "textAttributes": []},
    "variable": {"color": "#0000AA", "textAttributes": []},
    "builtIn": {"color": "#AA00AA", "textAttributes": ["bold"]},
    "keyword": {"textAttributes": ["bold"]}
})";

ThemeAttributes theme() {
    const auto parsed = ThemeAttributes::fromJSON(testTheme);
    // This check is compiled out in release builds, so the theme text above has to stay valid for
    // the dereference that follows.
    Q_ASSERT(parsed);
    return *parsed;
}

// Builds the expected format with the same functions that turn a theme into text attributes.
// Comparing with it shows that the right classes were found at the right place; that the colours
// themselves are right is checked separately, with literal values, in
// classWithoutColourHasNoForeground().
QTextCharFormat formatFor(const QStringList& classes, const ThemeAttributes& theme) {
    if (classes.isEmpty()) {
        return defaultTextAttributes(theme);
    }
    return classTextAttributes(theme.attributeForClasses(classes), theme);
}

// The ranges as "{location, length}" texts, so that a failure shows where they differ.
QStringList rangeTexts(const QList<HighlightRange>& ranges) {
    QStringList texts;
    for (const auto& r : ranges) {
        texts << QStringLiteral("{%1, %2}").arg(r.range.location).arg(r.range.length);
    }
    return texts;
}

// Writes the same form as the overload above, so the two lists can be compared as texts, the count
// of ranges included.
QStringList rangeTexts(const QList<Expected>& expected) {
    QStringList texts;
    for (const auto& e : expected) {
        texts << QStringLiteral("{%1, %2}").arg(e.location).arg(e.length);
    }
    return texts;
}

// Picks out the errors thrown inside the JavaScript context, which are logged at debug level and
// not as errors. A test that looked only at errors() would miss them.
QStringList jsExceptions(const CapturingLogger& logger) {
    return logger.messages(QStringLiteral("debug"))
        .filter(QRegularExpression(QStringLiteral("^jsContext exception: ")));
}

} // namespace

class TestSyntaxHighlight : public QObject {
    Q_OBJECT

private slots:
    // One engine serves the whole class, so the tests must leave it as they found it. Those that
    // need a first call or another setting create their own.
    void initTestCase() { engine = std::make_unique<SyntaxHighlight>(); }
    void cleanupTestCase() { engine.reset(); }

    void firstCallsWriteNothing();
    void languagesInRegistrationOrder();
    void rangesOfKnownSnippets_data();
    void rangesOfKnownSnippets();
    void everyLanguageHighlightsItsSample_data();
    void everyLanguageHighlightsItsSample();
    void lettersCaseAndAliasesFindTheGrammar_data();
    void lettersCaseAndAliasesFindTheGrammar();
    void unknownLanguageGivesNothingAndOneRecord_data();
    void unknownLanguageGivesNothingAndOneRecord();
    void automaticDetection();
    void emptyCodeGivesOneEmptyRecord();
    void illegalConstructLeavesTextUncoloured();
    void ignoringIllegalsColoursItAnyway();
    void classWithoutColourHasNoForeground();
    void unitsAreUtf16CodeUnits_data();
    void unitsAreUtf16CodeUnits();
    void builtInThemeColoursMatchTheDocument();
    void printedForm();
    void staticDefaults();

private:
    std::unique_ptr<SyntaxHighlight> engine;
};

void TestSyntaxHighlight::firstCallsWriteNothing() {
    // highlight.js writes a deprecation notice through the console on the first three-argument
    // call in a context; the console takes it without an exception and nothing is logged.
    ScopedLogCapture capture;
    // A new engine is needed because the shared one may have been called already, and a notice
    // that comes on the first call only would then go unseen.
    SyntaxHighlight fresh;
    // Two records: the whole text and the command "echo".
    QCOMPARE(
        fresh.highlightRanges(QStringLiteral("echo hi"), QStringLiteral("bash"), theme()).size(),
        2);
    // A null language asks for automatic detection, which is a different call from the one with a
    // named grammar and so has a first time of its own.
    QCOMPARE(fresh.highlightRanges(QStringLiteral("x = 1"), QString(), theme()).isEmpty(), false);
    // The same number as the table in languagesInRegistrationOrder(); a bundle with another set of
    // grammars changes both.
    QCOMPARE(fresh.languages().size(), 37);
    // No level is given, so a debug message fails the test as well as an error.
    QCOMPARE(capture->messages(), QStringList());
}

void TestSyntaxHighlight::languagesInRegistrationOrder() {
    const QList<QPair<QString, QString>> expected = {
        {"less", "Less"},
        {"plaintext", "Plain text"},
        {"java", "Java"},
        {"swift", "Swift"},
        {"perl", "Perl"},
        {"ini", "TOML, also INI"},
        {"makefile", "Makefile"},
        {"sql", "SQL"},
        {"javascript", "Javascript"},
        {"csharp", "C#"},
        {"xml", "HTML, XML"},
        {"markdown", "Markdown"},
        {"go", "Go"},
        {"applescript", "AppleScript"},
        {"ruby", "Ruby"},
        {"graphql", "GraphQL"},
        {"scss", "SCSS"},
        {"css", "CSS"},
        {"vbnet", "Visual Basic .NET"},
        {"json", "JSON"},
        {"yaml", "YAML"},
        {"python", "Python"},
        {"python-repl", "python-repl"},
        {"lua", "Lua"},
        {"bash", "Bash"},
        {"shell", "Shell Session"},
        {"wasm", "WebAssembly"},
        {"rust", "Rust"},
        {"php", "php"},
        {"php-template", "PHP template"},
        {"r", "R"},
        {"typescript", "TypeScript"},
        {"cpp", "C++"},
        {"diff", "Diff"},
        {"c", "C"},
        {"objectivec", "Objective-C"},
        {"kotlin", "Kotlin"},
    };
    ScopedLogCapture capture;
    const auto languages = engine->languages();
    // A failed comparison leaves the function here, so the loop below cannot index past the end of
    // a shorter list.
    QCOMPARE(languages.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(languages[i].identifier, expected[i].first);
        QCOMPARE(languages[i].displayName, expected[i].second);
    }
    // Asking again gives the same list (nothing in the context was used up).
    QCOMPARE(engine->languages(), languages);
    QVERIFY(jsExceptions(*capture).isEmpty());
}

void TestSyntaxHighlight::rangesOfKnownSnippets_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QList<Expected>>("expected");

    // The first record is the whole text in the default format, and the spans follow it. "hi"
    // belongs to no class, so it gets no record and keeps the format of the whole.
    QTest::newRow("seven-character command")
        << "echo hi"
        << "bash" << QList<Expected>{{0, 7, {}}, {0, 4, {"hljs-built_in"}}};
    // Breadth first: the variable inside the string comes after the comment that follows the
    // string, not right after the string.
    QTest::newRow("nested span after its siblings") << R"(echo "$a" # c)"
                                                    << "bash"
                                                    << QList<Expected>{{0, 13, {}},
                                                                       {0, 4, {"hljs-built_in"}},
                                                                       {5, 4, {"hljs-string"}},
                                                                       {10, 3, {"hljs-comment"}},
                                                                       {6, 2, {"hljs-variable"}}};
    // Character references in the HTML do not shift the ranges of the code.
    QTest::newRow("escaped characters")
        << R"(x="<&>" # &amp;)"
        << "bash"
        << QList<Expected>{{0, 15, {}}, {2, 5, {"hljs-string"}}, {8, 7, {"hljs-comment"}}};
    // A dotted scope becomes two class names; the second matches nothing and is ignored.
    QTest::newRow("scope with a suffix") << "function f() {}"
                                         << "javascript"
                                         << QList<Expected>{{0, 15, {}},
                                                            {0, 8, {"hljs-keyword"}},
                                                            {9, 1, {"hljs-title", "function_"}},
                                                            {11, 0, {"hljs-params"}}};
}

void TestSyntaxHighlight::rangesOfKnownSnippets() {
    QFETCH(QString, code);
    QFETCH(QString, language);
    QFETCH(QList<Expected>, expected);
    const ThemeAttributes t = theme();
    const auto ranges = engine->highlightRanges(code, language, t);
    // Also fixes the number of ranges, so the index below stays within both lists.
    QCOMPARE(rangeTexts(ranges), rangeTexts(expected));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(ranges[i].range.location, expected[i].location);
        // A length may be 0: in "function f() {}" the parameter span is empty and lies between the
        // brackets at 10 and 11, which gives {11, 0}.
        QCOMPARE(ranges[i].range.length, expected[i].length);
        // Compares the formats, since two classes with the same range would look alike in the
        // texts above.
        QCOMPARE(ranges[i].attributes, formatFor(expected[i].classes, t));
    }
}

void TestSyntaxHighlight::everyLanguageHighlightsItsSample_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("hasSpans");
    // One sample for each of the 37 registered languages, in their order of registration. Only
    // plain text expects no spans, as its grammar marks nothing; a language added to the bundle
    // needs a row here too.
    const QList<std::tuple<const char*, const char*, bool>> samples = {
        {"less", "@color: #fff;\n.a { color: @color; }", true},
        {"plaintext", "just <text> & more", false},
        {"java", "public class A { int x = 1; }", true},
        {"swift", "let x: Int = 1 // one", true},
        {"perl", "my $x = 'a'; print $x;", true},
        {"ini", "[section]\nkey = 1", true},
        {"makefile", "all: main.o\n\tcc -o app main.o", true},
        {"sql", "SELECT id FROM users WHERE id = 1;", true},
        {"javascript", "const f = (a) => a + 1; // add", true},
        {"csharp", "public class A { string s = \"x\"; }", true},
        {"xml", "<a href=\"x\">text</a>", true},
        {"markdown", "# Title\n\n*emphasis* and `code`", true},
        {"go", "package main\nfunc main() { println(\"hi\") }", true},
        {"applescript", "tell application \"Finder\" to activate", true},
        {"ruby", "def f(x)\n  puts \"#{x}\"\nend", true},
        {"graphql", "query { user(id: 1) { name } }", true},
        {"scss", "$c: red;\n.a { .b { color: $c; } }", true},
        {"css", "body { color: #fff; margin: 0 }", true},
        {"vbnet", "Dim x As Integer = 1 ' one", true},
        {"json", "{\"a\": [1, true, null]}", true},
        {"yaml", "key: value\nlist:\n  - 1", true},
        {"python", "def f(x):\n    return x + 1  # add", true},
        {"python-repl", ">>> print(1)\n1", true},
        {"lua", "local x = 1 -- one\nprint(x)", true},
        {"bash", "for f in *; do echo \"$f\"; done", true},
        {"shell", "$ ls -la\ntotal 0", true},
        {"wasm", "(module (func $f (result i32) i32.const 1))", true},
        {"rust", "fn main() { let x: u32 = 1; }", true},
        {"php", "<?php echo $x; // c", true},
        {"php-template", "<p><?php echo $x; ?></p>", true},
        {"r", "x <- c(1, 2) # vector", true},
        {"typescript", "let x: number = 1;", true},
        {"cpp", "#include <vector>\nint main() { return 0; }", true},
        {"diff", "--- a\n+++ b\n-old\n+new", true},
        {"c", "#include <stdio.h>\nint main(void) { return 0; }", true},
        {"objectivec", "@interface A : NSObject\n@end", true},
        {"kotlin", "fun main() { val x = 1 }", true},
    };
    for (const auto& [language, code, hasSpans] : samples) {
        // The language also serves as the row name, so a failure tells which grammar it concerns.
        QTest::newRow(language) << QString::fromLatin1(language) << QString::fromUtf8(code)
                                << hasSpans;
    }
}

void TestSyntaxHighlight::everyLanguageHighlightsItsSample() {
    QFETCH(QString, language);
    QFETCH(QString, code);
    QFETCH(bool, hasSpans);
    ScopedLogCapture capture;
    const ThemeAttributes t = theme();
    const auto ranges = engine->highlightRanges(code, language, t);
    // Checked before the ranges, so that a grammar which throws is reported as that and not merely
    // as an empty list.
    QVERIFY(jsExceptions(*capture).isEmpty());
    QVERIFY(capture->errors().isEmpty());
    QVERIFY(!ranges.isEmpty());
    QCOMPARE(ranges[0].range.location, 0);
    // The length is that of the code, not of the HTML made from it: "just <text> & more" counts
    // 18, although its brackets and ampersand are written as longer references in HTML.
    QCOMPARE(ranges[0].range.length, code.size());
    QCOMPARE(ranges[0].attributes, defaultTextAttributes(t));
    // Works in both directions: a sample with spans has to give more than the whole-text record,
    // and plain text has to give nothing else.
    QCOMPARE(ranges.size() > 1, hasSpans);
    // A range reaching past the end would be applied to text that is not there. Ending exactly at
    // the end is allowed, and so is a length of 0.
    for (const auto& r : ranges) {
        QVERIFY2(r.range.location >= 0 && r.range.length >= 0 &&
                     r.range.location + r.range.length <= code.size(),
                 qPrintable(r.description()));
    }
}

void TestSyntaxHighlight::lettersCaseAndAliasesFindTheGrammar_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("capitalised") << "Bash";
    QTest::newRow("alias sh") << "sh";
    QTest::newRow("alias in capitals") << "SH";
}

void TestSyntaxHighlight::lettersCaseAndAliasesFindTheGrammar() {
    QFETCH(QString, name);
    const QString code = QStringLiteral("if [ -n \"$x\" ]; then echo yes; fi # check");
    const ThemeAttributes t = theme();
    const auto reference = engine->highlightRanges(code, QStringLiteral("bash"), t);
    // Without this the comparison below could pass for the wrong reason: two results that both
    // lack colours are equal as well.
    QVERIFY(reference.size() > 3);
    QCOMPARE(engine->highlightRanges(code, name, t), reference);
}

void TestSyntaxHighlight::unknownLanguageGivesNothingAndOneRecord_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("no such grammar") << "cobol";
    // A blank is not the same as no language: it is looked up as a name and fails, and does not
    // start the automatic detection.
    QTest::newRow("blank") << " ";
    // The quote has to arrive in the context as part of the name; the message then shows it
    // unchanged between its own quotes.
    QTest::newRow("quote in the name") << "x\"y";
}

void TestSyntaxHighlight::unknownLanguageGivesNothingAndOneRecord() {
    QFETCH(QString, language);
    ScopedLogCapture capture;
    // Not even the whole-text record comes back, so a caller can tell an unknown language from
    // text without spans, which gives one record.
    QVERIFY(engine->highlightRanges(QStringLiteral("echo hi"), language, theme()).isEmpty());
    const QStringList debug = capture->messages(QStringLiteral("debug"));
    // Exactly one message, so a failed lookup is neither silent nor reported twice.
    QCOMPARE(debug.size(), 1);
    QCOMPARE(debug[0],
             QStringLiteral("jsContext exception: Error: Unknown language: \"%1\"").arg(language));
    // The engine stays usable.
    QCOMPARE(
        engine->highlightRanges(QStringLiteral("echo hi"), QStringLiteral("bash"), theme()).size(),
        2);
}

void TestSyntaxHighlight::automaticDetection() {
    ScopedLogCapture capture;
    const QString code = QStringLiteral("#!/bin/bash\nfor f in *.txt; do\n  echo \"$f\"\ndone\n");
    const ThemeAttributes t = theme();
    // The null language leaves the choice of the grammar to highlight.js.
    const auto ranges = engine->highlightRanges(code, QString(), t);
    QVERIFY(jsExceptions(*capture).isEmpty());
    QVERIFY(ranges.size() > 1);
    QCOMPARE(ranges[0].range.location, 0);
    QCOMPARE(ranges[0].range.length, code.size());
    QCOMPARE(ranges[0].attributes, defaultTextAttributes(t));
    // Detection picks bash here, so the spans are those of bash.
    QCOMPARE(ranges, engine->highlightRanges(code, QStringLiteral("bash"), t));
}

void TestSyntaxHighlight::emptyCodeGivesOneEmptyRecord() {
    const ThemeAttributes t = theme();
    // Covers a named grammar and automatic detection, as both have to cope with no text at all.
    for (const QString& language : {QStringLiteral("bash"), QString()}) {
        const auto ranges = engine->highlightRanges(QString(), language, t);
        // Empty code still gives its whole-text record, of length 0, so the list differs from the
        // empty one of an unknown language.
        QCOMPARE(ranges.size(), 1);
        QCOMPARE(ranges[0].range, (HighlightRange::Range{0, 0}));
        QCOMPARE(ranges[0].attributes, defaultTextAttributes(t));
    }
}

void TestSyntaxHighlight::illegalConstructLeavesTextUncoloured() {
    // The JSON grammar declares anything after the top-level value illegal.
    const QString code = QStringLiteral(R"({"a": 1} xyz)");
    const auto ranges = engine->highlightRanges(code, QStringLiteral("json"), theme());
    // The valid part loses its colours too: of the 12 characters, the object in the first 8 would
    // have had spans, but only {0, 12} remains.
    QCOMPARE(ranges.size(), 1);
    QCOMPARE(ranges[0].range, (HighlightRange::Range{0, code.size()}));
}

void TestSyntaxHighlight::ignoringIllegalsColoursItAnyway() {
    // An engine of its own, because the setting stays on the object and would change the results
    // of tests that run later on the shared one.
    SyntaxHighlight lenient;
    QVERIFY(!lenient.ignoreIllegals());
    lenient.setIgnoreIllegals(true);
    QVERIFY(lenient.ignoreIllegals());
    const auto ranges =
        lenient.highlightRanges(QStringLiteral(R"({"a": 1} xyz)"), QStringLiteral("json"), theme());
    // The same code as in the test above, so the extra ranges come from the setting alone.
    QVERIFY(ranges.size() > 1);
}

void TestSyntaxHighlight::classWithoutColourHasNoForeground() {
    const ThemeAttributes t = theme();
    // In the test theme "keyword" has a bold trait but no colour, which is the case needed here.
    const auto ranges =
        engine->highlightRanges(QStringLiteral("if true; then :; fi"), QStringLiteral("bash"), t);
    QVERIFY(ranges.size() > 1);
    // The whole-text record has to carry a colour, since spans without one rely on it.
    QVERIFY(ranges[0].attributes.hasProperty(QTextFormat::ForegroundBrush));
    QCOMPARE(ranges[0].attributes.foreground().color(), QColor(0x10, 0x10, 0x10));
    // "if" is a keyword: bold, and no colour of its own (drawn in the text's default colour).
    QCOMPARE(ranges[1].range, (HighlightRange::Range{0, 2}));
    // The property itself has to be absent. A span that repeated the default colour would look the
    // same on screen but would no longer follow the text's own colour.
    QVERIFY(!ranges[1].attributes.hasProperty(QTextFormat::ForegroundBrush));
    QVERIFY(ranges[1].attributes.font().bold());
    // The size comes from the theme, so a class that names only a trait still gets a complete
    // font.
    QCOMPARE(ranges[1].attributes.font().pointSizeF(), 11.0);
}

void TestSyntaxHighlight::unitsAreUtf16CodeUnits_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<Expected>>("expected");
    // U+1F600 takes two code units: the string after it starts at 8, not 7.
    QTest::newRow("outside the basic plane") << QString::fromUtf8("echo \xF0\x9F\x98\x80 \"$x\"")
                                             << QList<Expected>{{0, 12, {}},
                                                                {0, 4, {"hljs-built_in"}},
                                                                {8, 4, {"hljs-string"}},
                                                                {9, 2, {"hljs-variable"}}};
    // Two units for "# " and two for each of the three characters make 8, where counting
    // characters would give 5.
    QTest::newRow("three characters outside the basic plane")
        << QString::fromUtf8("# \xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E")
        << QList<Expected>{{0, 8, {}}, {0, 8, {"hljs-comment"}}};
    // Each line ending counts as two units.
    QTest::newRow("Windows line endings") << QStringLiteral("echo a\r\necho b # c\r\n")
                                          << QList<Expected>{{0, 20, {}},
                                                             {0, 4, {"hljs-built_in"}},
                                                             {8, 4, {"hljs-built_in"}},
                                                             {15, 3, {"hljs-comment"}}};
    // A NUL character is a character like any other: the text after it keeps its place.
    QTest::newRow("NUL character")
        << (QStringLiteral("echo a") + QChar(0) + QStringLiteral(" # c"))
        << QList<Expected>{{0, 11, {}}, {0, 4, {"hljs-built_in"}}, {8, 3, {"hljs-comment"}}};
    // A lone surrogate is not valid text; it is carried as one replacement character.
    QTest::newRow("lone surrogate")
        << (QStringLiteral("echo ") + QChar(0xD800) + QStringLiteral(" # c"))
        << QList<Expected>{{0, 10, {}}, {0, 4, {"hljs-built_in"}}, {7, 3, {"hljs-comment"}}};
}

// Positions have to agree with QString, which counts UTF-16 code units; a count in bytes or
// characters would shift each format that follows such a character.
void TestSyntaxHighlight::unitsAreUtf16CodeUnits() {
    QFETCH(QString, code);
    QFETCH(QList<Expected>, expected);
    const ThemeAttributes t = theme();
    const auto ranges = engine->highlightRanges(code, QStringLiteral("bash"), t);
    // Compared as texts first, so that a shifted position is readable in the failure message; the
    // loop then checks the formats as well.
    QCOMPARE(rangeTexts(ranges), rangeTexts(expected));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(ranges[i].range,
                 (HighlightRange::Range{expected[i].location, expected[i].length}));
        QCOMPARE(ranges[i].attributes, formatFor(expected[i].classes, t));
    }
}

void TestSyntaxHighlight::builtInThemeColoursMatchTheDocument() {
    const auto solarized = BuiltInThemes::theme(QStringLiteral("solarized-dark"));
    QVERIFY(solarized);
    // A single comment, so just two formats are involved: the default one and that of the comment.
    const auto ranges =
        engine->highlightRanges(QStringLiteral("# note"), QStringLiteral("bash"), *solarized);
    QCOMPARE(ranges.size(), 2);
    // The comment entry and its colour are both optional, and they are dereferenced in the next
    // line.
    QVERIFY(solarized->comment && solarized->comment->color);
    // The expected colour is read from the theme and not written out here, so the test holds when
    // the theme's colours are changed.
    QCOMPARE(ranges[1].attributes.foreground().color(), solarized->comment->color->toQColor());
    QCOMPARE(ranges[0].attributes.foreground().color(),
             solarized->defaultAttributes.color->toQColor());
}

void TestSyntaxHighlight::printedForm() {
    const auto ranges =
        engine->highlightRanges(QStringLiteral("echo hi"), QStringLiteral("bash"), theme());
    QCOMPARE(ranges.size(), 2);
    // Only the beginning and the end are compared; the text between them belongs to the font and
    // is left open.
    const QString whole = ranges[0].description();
    QVERIFY2(
        whole.startsWith(QStringLiteral("<HighlightRange: range: {0, 7}, attributes:{font = ")),
        qPrintable(whole));
    QVERIFY2(whole.endsWith(QStringLiteral("11pt\"; color = #101010;}>")), qPrintable(whole));
    // "echo" is of the class the test theme calls "builtIn", hence the bold trait and the colour
    // #AA00AA, while the size is still the theme's 11.
    QVERIFY2(ranges[1].description().contains(QStringLiteral("11pt bold\"; color = #AA00AA;}")),
             qPrintable(ranges[1].description()));
}

// These values need no engine and no theme. The language has to match the "plaintext" entry of the
// registered list, identifier and display name alike.
void TestSyntaxHighlight::staticDefaults() {
    QCOMPARE(
        SyntaxHighlight::defaultLanguage(),
        (SyntaxHighlight::Language{QStringLiteral("plaintext"), QStringLiteral("Plain text")}));
    // The size of 13 is independent of the test theme, which sets 11.
    QCOMPARE(SyntaxHighlight::defaultFont().pointSizeF(), 13.0);
}

// The full main is needed here because the formats hold fonts, and those need a GUI application
// object.
QTEST_MAIN(TestSyntaxHighlight)
#include "tst_syntaxhighlight.moc"
