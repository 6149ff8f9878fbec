// A pass split over several threads against one pass of highlight.js over the whole text: every
// range and every format must be the same, for texts edited where the grammar's state reaches
// far (strings, heredocs, comments, multi-line strings, template literals) and for cuts, overlaps
// and numbers of parts that make the parts meet in different places or not at all.

#include "BuiltInThemes.h"
#include "ParallelHighlight.h"
#include "SyntaxHighlight.h"
#include "ThemeAttributes.h"

#include <QtTest>
#include <algorithm>
#include <array>
#include <vector>

namespace {

// Every "%1" in `pattern` becomes the block's index, counted from 0, so neighbouring blocks differ
// in their names. It uses replace() rather than arg(), which leaves any other percent sign or
// brace in the pattern alone.
QString repeated(const char* pattern, int times) {
    QString text;
    for (int i = 0; i < times; ++i) {
        text += QString::fromUtf8(pattern).replace(QStringLiteral("%1"), QString::number(i));
    }
    return text;
}

QString shellText() {
    // The shebang stands outside the repeated pattern because it belongs on the first line only.
    return QStringLiteral("#!/bin/bash\n") +
           repeated("# block %1: copy the files\n"
                    "name_%1=\"value $HOME %1\"\n"
                    "cat <<EOF > out_%1.txt\n"
                    "line one $name_%1\n"
                    "line 'two' \"three\"\n"
                    "EOF\n"
                    "if [ -f \"$name_%1\" ]; then echo \"yes\"; fi\n"
                    "count=$((count + %1))\n\n",
                    260);
}

// Each block holds a docstring over two lines. Deleting or adding one triple quote therefore swaps
// string and code from there on.
QString pythonText() {
    return repeated("# section %1\n"
                    "def task_%1(x):\n"
                    "    \"\"\"Doc string %1\n"
                    "    spanning lines\"\"\"\n"
                    "    s = f\"value {x} %1\"\n"
                    "    return s + 'tail'  # done\n\n",
                    400);
}

QString javaScriptText() {
    return repeated("// part %1\n"
                    "const v%1 = `template ${a + %1} text\n"
                    "second line`;\n"
                    "function f%1(a) { return /re[gx]+/g.test(a) ? \"yes\" : 'no'; }\n"
                    "/* block\n"
                    "   comment %1 */\n",
                    330);
}

// Each html template continues the embedded markup where the one before left it.
QString javaScriptTemplates() {
    return repeated("const a%1 = html`<a title=\"x`;\n"
                    "let n%1 = %1 + 1;\n"
                    "const b%1 = html`y z\">link %1</a>`;\n",
                    500);
}

// `text` with `inserted` put at the start of the first line at or after `fraction` of it that
// begins with `lineStart`, and `removedLines` lines removed there.
QString edited(const QString& text, double fraction, const QString& lineStart,
               const QString& inserted, int removedLines = 0) {
    // Searching from the offset and adding 1 gives the start of the next line. In "ab\ncd\nef\n"
    // with a fraction of 0.5 the search starts at 4, finds the newline at 5 and gives 6. When no
    // newline is left, -1 + 1 gives 0, which serves as "not found" below.
    qsizetype at = text.indexOf(QLatin1Char('\n'), qsizetype(double(text.size()) * fraction)) + 1;
    while (at > 0 && at < text.size() && !QStringView(text).mid(at).startsWith(lineStart)) {
        at = text.indexOf(QLatin1Char('\n'), at) + 1;
    }
    // The empty text makes a row whose `lineStart` is not found fail the size check in
    // partsGiveTheWholePass, instead of passing with an unedited text.
    if (at <= 0 || at >= text.size()) {
        return {};
    }
    // With no lines to remove, `end` stays at `at` and the replace below is a pure insertion.
    // Removing the one line "EOF\n" moves it 4 characters on.
    qsizetype end = at;
    for (int i = 0; i < removedLines; ++i) {
        end = text.indexOf(QLatin1Char('\n'), end) + 1;
    }
    QString result = text;
    result.replace(at, end - at, inserted);
    return result;
}

// Gives for example "{12, 5} #ff0000 bold". sorted() also uses this text to order ranges that
// cover the same characters, so changing what it contains changes that order too.
QString describe(const HighlightRange& range) {
    const QTextCharFormat& format = range.attributes;
    return QStringLiteral("{%1, %2} %3%4%5")
        .arg(range.range.location)
        .arg(range.range.length)
        .arg(format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color().name()
                                                              : QStringLiteral("(no colour)"))
        .arg(format.fontWeight() > QFont::Normal ? QStringLiteral(" bold") : QString())
        .arg(format.fontItalic() ? QStringLiteral(" italic") : QString());
}

// Puts both lists in one order before they are compared index by index, so the order in which a
// pass emits its ranges does not matter. The sort is stable: ranges with equal descriptions keep
// their emitted order, and that order is still compared.
QList<HighlightRange> sorted(QList<HighlightRange> ranges) {
    std::stable_sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) {
        // By start, then longest first: {0, 10} comes before {0, 4}, and both before {5, 2}.
        if (a.range.location != b.range.location) {
            return a.range.location < b.range.location;
        }
        if (a.range.length != b.range.length) {
            return a.range.length > b.range.length; // outer before inner
        }
        return describe(a) < describe(b);
    });
    return ranges;
}

} // namespace

// Qt Test runs initTestCase once before the other slots, and each _data slot before the test of
// the same name. The theme, engine and splitters made there are shared by the tests, so a setting
// changed on the engine lasts until it is set back.
class TestSyntaxHighlightParallel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void partsGiveTheWholePass_data();
    void partsGiveTheWholePass();
    void restingPositionsAreExactStarts_data();
    void restingPositionsAreExactStarts();
    void switchForcesSinglePasses();

private:
    ThemeAttributes theme;
    // Gives the single reference pass and is also handed to the splitters, so both sides run under
    // the same ignore-illegals setting.
    std::unique_ptr<SyntaxHighlight> engine;
    // Parts, the length of each, and the overlap: meeting soon, late, or by continuing. Made once:
    // their helpers' engines serve every row.
    struct Shape {
        int parts;
        qsizetype minimumLength;
        qsizetype overlap;
    };
    // The text in partsGiveTheWholePass must be longer than parts times length for each shape:
    // 28000, 27000 and 30000 here. A larger shape needs a higher limit there and perhaps longer
    // texts.
    static constexpr std::array shapes{Shape{4, 7000, 2048}, Shape{3, 9000, 24},
                                       Shape{6, 5000, 300}};
    // splitters[i] is built from shapes[i]; the test relies on the two having the same order.
    std::vector<std::unique_ptr<ParallelHighlight>> splitters;
};

void TestSyntaxHighlightParallel::initTestCase() {
    theme = BuiltInThemes::theme(QStringLiteral("solarized-dark")).value_or(ThemeAttributes());
    engine = std::make_unique<SyntaxHighlight>();
    for (const Shape& shape : shapes) {
        splitters.push_back(
            std::make_unique<ParallelHighlight>(shape.parts, shape.minimumLength, shape.overlap));
    }
    // A failure here stops Qt Test from running the other slots, so an engine that gives no ranges
    // at all is reported once, at its source.
    QVERIFY(
        !engine->highlightRanges(QStringLiteral("x=1\n"), QStringLiteral("bash"), theme).isEmpty());
}

void TestSyntaxHighlightParallel::partsGiveTheWholePass_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ignoreIllegals");
    // Whether the parts must be joined (rather than the pass falling back to a single one).
    QTest::addColumn<bool>("split");
    // Whether some shape must take a part from its second start (the first ones start in
    // another state than the pass's there).
    QTest::addColumn<bool>("secondStarts");

    const QString shell = shellText();
    const QString python = pythonText();
    const QString script = javaScriptText();
    QTest::newRow("shell") << "bash" << shell << false << true << false;
    // The inserted text has no line break, so it joins the line it precedes:
    // name_x="a"bname_N="value $HOME N".
    QTest::newRow("shell, a quote typed inside a string")
        << "bash" << edited(shell, 0.5, QStringLiteral("name_"), QStringLiteral("name_x=\"a\"b"))
        << false << true << false;
    // The line now has three quotes, an odd number, so a string is still open at its end and runs
    // on into the following lines.
    QTest::newRow("shell, an unmatched quote")
        << "bash" << edited(shell, 0.45, QStringLiteral("name_"), QStringLiteral("\"")) << false
        << true << true;
    // No later line reads STOP, so nothing after this point closes the heredoc.
    QTest::newRow("shell, a heredoc opened and never closed")
        << "bash" << edited(shell, 0.3, QStringLiteral("# block"), QStringLiteral("cat <<STOP\n"))
        << false << true << false;
    // The heredoc ends before its first body line. The two lines that were its body become
    // commands, and the old EOF line a stray word.
    QTest::newRow("shell, a heredoc closed early")
        << "bash" << edited(shell, 0.5, QStringLiteral("line one"), QStringLiteral("EOF\n"))
        << false << true << false;
    // Replaces one line with nothing, so the body runs on to the EOF of the next block and takes
    // in that block's own cat line.
    QTest::newRow("shell, a heredoc's end removed")
        << "bash" << edited(shell, 0.5, QStringLiteral("EOF\n"), QString(), 1) << false << true
        << false;
    // The opener becomes part of a comment, so the lines that were the heredoc's body are read as
    // code.
    QTest::newRow("shell, a comment marker before a heredoc")
        << "bash" << edited(shell, 0.5, QStringLiteral("cat <<EOF"), QStringLiteral("# ")) << false
        << true << false;
    QTest::newRow("python") << "python" << python << false << true << false;
    // One extra triple quote turns each later opening quote into a closing one and the reverse,
    // down to the end of the text.
    QTest::newRow("python, a multi-line string opened")
        << "python" << edited(python, 0.5, QStringLiteral("# section"), QStringLiteral("\"\"\"\n"))
        << false << true << true;
    QTest::newRow("python, a multi-line string's end removed")
        << "python"
        << edited(python, 0.4, QStringLiteral("    spanning"), QStringLiteral("    spanning\n"), 1)
        << false << true << false;
    QTest::newRow("javascript") << "javascript" << script << false << true << false;
    // The added backtick pairs with the one that opened the next template, so text and code change
    // places from here on.
    QTest::newRow("javascript, a template literal opened")
        << "javascript" << edited(script, 0.5, QStringLiteral("// part"), QStringLiteral("`"))
        << false << true << false;
    QTest::newRow("javascript, a block comment opened")
        << "javascript" << edited(script, 0.35, QStringLiteral("function"), QStringLiteral("/*"))
        << false << true << false;
    // Inside the literal the slashes are plain text; a part that started on this line as code
    // would take them for a comment.
    QTest::newRow("javascript, a comment marker inside a template literal")
        << "javascript" << edited(script, 0.6, QStringLiteral("second"), QStringLiteral("// "))
        << false << true << false;
    // The embedded markup carries its state from one template to the next: no part may start
    // after the first template, so the pass is continued part by part from the first.
    QTest::newRow("javascript, templates continued in later ones")
        << "javascript" << javaScriptTemplates() << false << true << false;
    // With illegal constructs not ignored, one anywhere leaves the whole text uncoloured.
    QTest::newRow("javascript, an illegal construct")
        << "javascript" << edited(script, 0.7, QStringLiteral("// part"), QStringLiteral("#1\n"))
        << false << false << false;
    // The same text as the row before; only the flag differs, and with it the parts must be joined
    // again.
    QTest::newRow("javascript, an illegal construct ignored")
        << "javascript" << edited(script, 0.7, QStringLiteral("// part"), QStringLiteral("#1\n"))
        << true << true << false;
}

void TestSyntaxHighlightParallel::partsGiveTheWholePass() {
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(bool, ignoreIllegals);
    QFETCH(bool, split);
    QFETCH(bool, secondStarts);
    QVERIFY(text.size() > 30000); // every shape splits it
    int fromSecondStarts = 0;
    engine->setIgnoreIllegals(ignoreIllegals);
    // The reference is made after the flag is set and before the splitters run, by the same
    // engine.
    const QList<HighlightRange> whole = sorted(engine->highlightRanges(text, language, theme));
    // Two empty lists would compare equal and prove nothing. The row with an illegal construct
    // passes through here too, so even its uncoloured text has to give a range.
    QVERIFY(!whole.isEmpty());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Shape& shape = shapes[i];
        ParallelHighlight& parallel = *splitters[i];
        const QList<HighlightRange> parts =
            sorted(parallel.highlightRanges(*engine, text, language, theme));
        // The statistics describe the splitter's latest call, so they are read before it is used
        // again.
        const ParallelHighlight::Statistics statistics = parallel.lastStatistics();
        const QString shapeText = QStringLiteral("%1 parts of %2, overlap %3 (%4 run, %5 "
                                                 "continued)")
                                      .arg(shape.parts)
                                      .arg(shape.minimumLength)
                                      .arg(shape.overlap)
                                      .arg(statistics.parts)
                                      .arg(statistics.continuations);
        // A pass that fell back to a single one would match the reference trivially, so a row that
        // expects joined parts must fail in that case.
        QCOMPARE(statistics.singlePass, !split);
        fromSecondStarts += statistics.alternatives;
        // Equal sizes are checked first because the loop below indexes `parts` up to the size of
        // `whole`.
        QVERIFY2(parts.size() == whole.size(),
                 qPrintable(QStringLiteral("%1: %2 ranges, whole pass %3")
                                .arg(shapeText)
                                .arg(parts.size())
                                .arg(whole.size())));
        for (qsizetype i = 0; i < whole.size(); ++i) {
            QVERIFY2(parts[i] == whole[i],
                     qPrintable(QStringLiteral("%1: range %2 is %3, whole "
                                               "pass %4")
                                    .arg(shapeText)
                                    .arg(i)
                                    .arg(describe(parts[i]), describe(whole[i]))));
        }
    }
    // The count is summed over all shapes, so one shape taking a second start is enough. A row
    // with false makes no claim: second starts may still occur there.
    if (secondStarts) {
        QVERIFY(fromSecondStarts > 0);
    }
    // The resting-position and switch tests use this engine without setting the flag themselves.
    engine->setIgnoreIllegals(false);
}

void TestSyntaxHighlightParallel::restingPositionsAreExactStarts_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    // Every resting position found costs another run to the end of the text, so these texts are
    // cut short. The cut may fall inside a construct.
    QTest::newRow("shell") << "bash" << shellText().left(3000);
    QTest::newRow("python") << "python" << pythonText().left(3000);
    QTest::newRow("javascript") << "javascript" << javaScriptText().left(3000);
    QTest::newRow("ruby") << "ruby"
                          << repeated("k%1 = obj.class\nputs \"#{k%1}\" if x.module?\n"
                                      "class Item%1 < Base; end\n",
                                      40);
    // A keyword rule skipped after a dot leaves text pending at the top level: no resting
    // position there.
    QTest::newRow("go, a keyword after a dot")
        << "go" << repeated("x%1 := a.func(b)\nfunc f%1() int { return %1 }\n", 60);
    QTest::newRow("lua, a keyword after a dot")
        << "lua" << repeated("a.function(b)\nlocal function f%1() return %1 end\n", 60);
}

void TestSyntaxHighlightParallel::restingPositionsAreExactStarts() {
    // A run started at any resting position of a run from the beginning gives that run's spans
    // from there on; and a run that stops early stops at a resting position.
    QFETCH(QString, language);
    QFETCH(QString, text);
    // The run starts at 0 and its stopping point lies one past the end, so it must finish at
    // exactly text.size(). Its resting positions and ranges are what the later runs are checked
    // against.
    const SyntaxHighlight::SegmentResult all =
        engine->highlightSegment(text, language, theme, {0, text.size() + 1, text.size() + 1, 0});
    QCOMPARE(all.outcome, SyntaxHighlight::SegmentResult::Outcome::Finished);
    QCOMPARE(all.end, text.size());
    // With few or no resting positions the loop below would check next to nothing.
    QVERIFY(all.restingPositions.size() > 20);
    // Asked to stop from the middle on: for a text of 3000 characters the end must lie from 1500
    // up to 2999.
    const SyntaxHighlight::SegmentResult early =
        engine->highlightSegment(text, language, theme, {0, text.size() / 2, 0, 0});
    QVERIFY(early.end >= text.size() / 2 && early.end < text.size());
    // The binary search depends on restingPositions being in ascending order.
    QVERIFY(
        std::binary_search(all.restingPositions.begin(), all.restingPositions.end(), early.end));
    for (const qsizetype from : all.restingPositions) {
        const SyntaxHighlight::SegmentResult rest = engine->highlightSegment(
            text, language, theme, {from, text.size() + 1, text.size() + 1, 0});
        QCOMPARE(rest.end, text.size());
        QList<HighlightRange> expected;
        for (const HighlightRange& range : all.ranges) {
            // Splits the full run's ranges at `from`. With `from` at 100, {100, 5} is expected
            // again from the new run, {90, 10} ends just in time, and {90, 11} fails the check.
            if (range.range.location >= from) {
                expected.append(range);
            } else {
                // Nothing is open at a resting position.
                QVERIFY2(
                    range.range.location + range.range.length <= from,
                    qPrintable(
                        QStringLiteral("from %1: %2 spans it").arg(from).arg(describe(range))));
            }
        }
        // Positions are compared unshifted, so a run started at `from` must still count from the
        // beginning of the whole text.
        const QList<HighlightRange> got = sorted(rest.ranges);
        expected = sorted(expected);
        QVERIFY2(got == expected,
                 qPrintable(QStringLiteral("from %1: %2 ranges, expected %3; first: %4")
                                .arg(from)
                                .arg(got.size())
                                .arg(expected.size())
                                .arg(got.isEmpty() ? QString() : describe(got.first()))));
    }
}

void TestSyntaxHighlightParallel::switchForcesSinglePasses() {
    const QString text = shellText();
    // A fifth of the text as the minimum length leaves room for the four parts asked for. The
    // splitter is a local one because the switch set below stays on, and the shared ones must go
    // on splitting.
    ParallelHighlight parallel(4, text.size() / 5);
    QVERIFY(!parallel.highlightRanges(*engine, text, QStringLiteral("bash"), theme).isEmpty());
    QVERIFY(!parallel.lastStatistics().singlePass);
    // Shows that this text does split with the switch off; otherwise the last check would hold
    // without the switch doing anything.
    QCOMPARE(parallel.lastStatistics().parts, 4);
    parallel.setWholeTextOnly(true);
    QVERIFY(!parallel.highlightRanges(*engine, text, QStringLiteral("bash"), theme).isEmpty());
    QVERIFY(parallel.lastStatistics().singlePass);
}

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSyntaxHighlightParallel)
#include "tst_syntaxhighlight_parallel.moc"
