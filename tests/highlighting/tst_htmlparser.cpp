/*
 * Checks the parser that turns span markup into plain text plus a tree of class ranges, and the
 * decoding of character references. parseHighlightedHTML fills the caller's buffer and returns a
 * root node; every range is a start and a length in that buffer, so text and ranges are compared
 * together. Two tests are table driven: malformed_data and decode_data add the rows, and Qt Test
 * calls malformed and decode once per row. Columns are fetched by name and type, so a changed
 * column has to change in both halves.
 */
#include "CapturingLogger.h"
#include "HighlightedHTMLParser.h"

#include <QRegularExpression>
#include <QtTest>

using Range = ClassRangeNode::Range;

// Needed for Range to serve as a column type in malformed_data; the macro has to stand at global
// scope.
Q_DECLARE_METATYPE(Range)

class TestHTMLParser : public QObject {
    Q_OBJECT
private slots:
    void emptyHTML() {
        QString buffer;
        // Even a null string gives a root node; a null result is kept for markup that cannot be
        // parsed.
        auto root = parseHighlightedHTML(QString(), buffer);
        QVERIFY(root);
        QVERIFY(root->children.empty());
        QVERIFY(root->parent == nullptr);
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(root->range, (Range{0, 0}));
        QCOMPARE(root->classes, QString());
        QCOMPARE(buffer, QString());
    }

    void spanAroundFirstWord() {
        QString buffer;
        auto root = parseHighlightedHTML(
            QStringLiteral("<span class=\"hljs-built_in\">echo</span> hi"), buffer);
        QVERIFY(root);
        QCOMPARE(buffer, QStringLiteral("echo hi"));
        QCOMPARE(root->children.size(), std::size_t(1));
        const ClassRangeNode& span = *root->children[0];
        QCOMPARE(span.classes, QStringLiteral("hljs-built_in"));
        QCOMPARE(span.range, (Range{0, 4}));
        QCOMPARE(span.parent, root.get());
        QVERIFY(span.children.empty());
        // The normal end of the input does not touch the root's range.
        QCOMPARE(root->range, (Range{0, 0}));
    }

    void nestedSpansAndSiblings() {
        QString buffer;
        auto root = parseHighlightedHTML(
            QStringLiteral("x = <span class=\"hljs-string\">&quot;a <span class=\"hljs-subst\">"
                           "${b}</span> c&quot;</span>;<span class=\" hljs-title function_ \">f"
                           "</span>"),
            buffer);
        QVERIFY(root);
        QCOMPARE(buffer, QStringLiteral("x = \"a ${b} c\";f"));
        QCOMPARE(root->children.size(), std::size_t(2));
        const ClassRangeNode& string = *root->children[0];
        // Offsets count decoded text, where &quot; is one unit: "x = " fills 0 to 3, the opening
        // quote is at 4 and the closing one at 13, giving length 10. The inner span starts after
        // the quote, "a" and a blank, at 7.
        QCOMPARE(string.range, (Range{4, 10}));
        QCOMPARE(string.children.size(), std::size_t(1));
        const ClassRangeNode& subst = *string.children[0];
        QCOMPARE(subst.classes, QStringLiteral("hljs-subst"));
        QCOMPARE(subst.range, (Range{7, 4}));
        QCOMPARE(subst.parent, &string);
        // Class values are trimmed at both ends; inner blanks stay.
        const ClassRangeNode& title = *root->children[1];
        QCOMPARE(title.classes, QStringLiteral("hljs-title function_"));
        QCOMPARE(title.range, (Range{15, 1}));
    }

    // Malformed input: what is returned, what the buffer holds, and what is logged.
    void malformed_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("buffer");
        QTest::addColumn<int>("rootChildren");
        QTest::addColumn<Range>("rootRange");
        QTest::addColumn<Range>("firstChildRange");
        QTest::addColumn<QString>("error");

        // Placeholder for rows that have no first child or no tree at all; malformed() returns or
        // skips the comparison before it would be used.
        const Range none{-1, -1};
        // A span's length is set by its closing tag, so without one it stays 0 although the text
        // reaches the buffer.
        QTest::newRow("unclosed span") << "<span class=\"a\">abc" << true << "abc" << 1
                                       << Range{0, 0} << Range{0, 0} << QString();
        // Text before the stray < is decoded; from there on the input is copied as it stands, so
        // the later &amp; and the well-formed span stay raw.
        QTest::newRow("lone <: rest raw, not decoded")
            << "a &amp; b < c &amp; <span class=\"x\">d</span>" << true
            << "a & b < c &amp; <span class=\"x\">d</span>" << 0 << Range{0, 0} << none
            << QString();
        QTest::newRow("empty class value ends the parse")
            << "a<span class=\"\">&lt;b</span>c" << true << "a<span class=\"\">&lt;b</span>c" << 0
            << Range{0, 0} << none << QString();
        // Unlike the empty value, blanks are accepted as a value and then trimmed away, so a node
        // is still made.
        QTest::newRow("blank class value is a span with no class")
            << "<span class=\"\r\n \">a</span>b" << true << "ab" << 1 << Range{0, 0} << Range{0, 1}
            << QString();
        QTest::newRow("other markup ends the parse")
            << "a<b>&lt;</b>" << true << "a<b>&lt;</b>" << 0 << Range{0, 0} << none << QString();
        QTest::newRow("unterminated opening tag")
            << "a<span class=\"x" << true << "a<span class=\"x" << 0 << Range{0, 0} << none
            << QString();
        QTest::newRow("quote not followed by >")
            << "<span class=\"x\" id=\"y\">z</span>" << true
            << "<span class=\"x\" id=\"y\">z</span>" << 0 << Range{0, 0} << none << QString();
        // The second closing tag closes the root with the three units written so far, "xyz". The
        // "w" still goes to the buffer but lies outside the root's range.
        QTest::newRow("one closing tag too many closes the root")
            << "<span class=\"a\">x</span>yz</span>w" << true << "xyzw" << 1 << Range{0, 3}
            << Range{0, 1} << QString();
        // The root is closed after "x", so its range stays at length 1 and the new span is not
        // added to its children.
        QTest::newRow("span opened after the root closed belongs to no tree")
            << "x</span><span class=\"a\">y</span>z" << true << "xyz" << 0 << Range{0, 1} << none
            << QString();
        // The first tag closes the span, the second the root, and the third finds nothing open,
        // which fails the whole parse.
        QTest::newRow("two closing tags too many")
            << "<span class=\"a\">x</span></span></span>" << false << QString() << 0 << none << none
            << "found end span but no start";
        QTest::newRow("closing tag inside a detached span is fine, one more fails")
            << "</span><span class=\"a\">y</span></span>" << false << QString() << 0 << none << none
            << "found end span but no start";
    }
    void malformed() {
        QFETCH(QString, html);
        QFETCH(bool, parses);
        QFETCH(QString, buffer);
        QFETCH(int, rootChildren);
        QFETCH(Range, rootRange);
        QFETCH(Range, firstChildRange);
        QFETCH(QString, error);

        // The capture has to be in place before the parse, so that rows without an expected error
        // also prove that none is logged.
        ScopedLogCapture capture(LogLevel::all);
        QString out;
        auto root = parseHighlightedHTML(html, out);
        QCOMPARE(bool(root), parses);
        QCOMPARE(capture->errors(), error.isEmpty() ? QStringList() : QStringList{error});
        // A failed parse has no root to look into, and the buffer's content is not checked in that
        // case.
        if (!parses) {
            return;
        }
        QCOMPARE(out, buffer);
        QCOMPARE(int(root->children.size()), rootChildren);
        QCOMPARE(root->range, rootRange);
        if (rootChildren > 0) {
            QCOMPARE(root->children[0]->range, firstChildRange);
        }
    }

    void positionsAreUTF16CodeUnits() {
        // Three characters outside the Basic Multilingual Plane, one of them as a reference.
        QString buffer;
        auto root = parseHighlightedHTML(
            QStringLiteral("<span class=\"s\">\U0001F600\U0001F680&#x1F4A9;</span><span "
                           "class=\"t\">x</span>"),
            buffer);
        QVERIFY(root);
        QCOMPARE(buffer, QStringLiteral("\U0001F600\U0001F680\U0001F4A9x"));
        // Each of the three characters takes a surrogate pair, so the span is 6 units long and "x"
        // starts at 6.
        QCOMPARE(root->children[0]->range, (Range{0, 6}));
        QCOMPARE(root->children[1]->range, (Range{6, 1}));
    }

    void windowsLineEndings() {
        QString html;
        for (int i = 0; i < 50; ++i) {
            html += QStringLiteral("<span class=\"hljs-keyword\">echo</span> &quot;%1&quot;\r\n")
                        .arg(i);
        }
        QString buffer;
        auto root = parseHighlightedHTML(html, buffer);
        QVERIFY(root);
        QCOMPARE(root->children.size(), std::size_t(50));
        // Both characters of each line ending have to survive, or all later ranges would shift
        // against the source text.
        QCOMPARE(buffer.count(QStringLiteral("\r\n")), 50);
        QVERIFY(buffer.endsWith(QStringLiteral("\"49\"\r\n")));
        // Line 2 starts after "echo \"0\"\r\n" (10 units, the line ending counting two).
        QCOMPARE(root->children[1]->range, (Range{10, 4}));
    }

    void decode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("two ampersands") << "&amp;&amp;"
                                        << "&&";
        // The & produced by &amp; must not join the following "lt;" into a second reference.
        QTest::newRow("not rescanned") << "&amp;lt;"
                                       << "&lt;";
        QTest::newRow("basic names") << "&lt;a&gt; &quot;&apos;"
                                     << "<a> \"'";
        QTest::newRow("hexadecimal") << "&#x27;&#x4a;&#x4A;"
                                     << "'JJ";
        QTest::newRow("decimal, leading zeros") << "&#39;&#00065;"
                                                << "'A";
        // HTML 4.01 maps these names to U+2329 and U+232A, whereas HTML5 uses U+27E8 and U+27E9.
        QTest::newRow("HTML 4.01 angle brackets")
            << "&lang;&rang;" << QString::fromUtf16(u"\u2329\u232A");
        QTest::newRow("Latin-1 and symbols")
            << "&nbsp;&copy;&euro;&hellip;&Omega;&yuml;"
            << QString::fromUtf16(u"\u00A0\u00A9\u20AC\u2026\u03A9\u00FF");
        QTest::newRow("above the BMP")
            << "&#128512;&#x10FFFF;" << QString::fromUtf16(u"\U0001F600\U0010FFFF");
        // The explicit length is needed because fromUtf16 would otherwise stop at the zero unit.
        QTest::newRow("zero is a scalar value") << "a&#0;b" << QString::fromUtf16(u"a\u0000b", 3);
        // Names are case-sensitive and must match in full; an unknown reference is left in the
        // text unchanged.
        QTest::newRow("unknown name") << "&bogus; &AMP; &ampx;"
                                      << "&bogus; &AMP; &ampx;";
        // 57343 is 0xDFFF, the last surrogate, so both ends of the range are tried, one in each
        // notation.
        QTest::newRow("surrogates") << "&#xD800;&#57343;"
                                    << "&#xD800;&#57343;";
        // 1114112 is 0x110000, the first value past the last code point.
        QTest::newRow("beyond U+10FFFF") << "&#x110000;&#1114112;"
                                         << "&#x110000;&#1114112;";
        // Digits too many for an integer must not wrap round into some valid code point.
        QTest::newRow("overflow") << "&#99999999999999999999999999;&#xFFFFFFFFFFFFFFFFFFFF27;"
                                  << "&#99999999999999999999999999;&#xFFFFFFFFFFFFFFFFFFFF27;";
        QTest::newRow("upper-case X is not hexadecimal") << "&#X27;"
                                                         << "&#X27;";
        QTest::newRow("incomplete forms") << "& &; &#; &#x; &#65 &amp &#x41 &#12a; a&b"
                                          << "& &; &#; &#x; &#65 &amp &#x41 &#12a; a&b";
        // Only the third & starts a reference. The two before it, the spare semicolon and the last
        // & are kept.
        QTest::newRow("ampersand runs") << "&&&amp;;&"
                                        << "&&&;&";
        // U+0661 and U+0662 are Arabic-Indic digits, which a Unicode-aware digit test such as
        // QChar::isDigit would accept.
        QTest::newRow("non-ASCII digits are no number")
            << QString::fromUtf16(u"&#\u0661\u0662;") << QString::fromUtf16(u"&#\u0661\u0662;");
        QTest::newRow("no references") << "plain text"
                                       << "plain text";
    }
    void decode() {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        QCOMPARE(decodeHTMLEntities(text), decoded);
    }

    void namedReferenceTable() {
        const auto& table = namedCharacterReferences();
        // HTML 4.01 defines 252 names; &apos; comes on top of them.
        QCOMPARE(table.size(), 253);
        const QList<QPair<QString, char32_t>> rows = {
            {"&amp;", 0x26},       {"&lt;", 0x3C},     {"&gt;", 0x3E},     {"&quot;", 0x22},
            {"&apos;", 0x27},      {"&nbsp;", 0xA0},   {"&copy;", 0xA9},   {"&euro;", 0x20AC},
            {"&hellip;", 0x2026},  {"&lang;", 0x2329}, {"&rang;", 0x232A}, {"&thetasym;", 0x3D1},
            {"&alefsym;", 0x2135}, {"&OElig;", 0x152}, {"&zwnj;", 0x200C}, {"&diams;", 0x2666},
        };
        for (const auto& [name, codePoint] : rows) {
            QVERIFY2(table.contains(name), qPrintable(name));
            QCOMPARE(table.value(name), codePoint);
        }
        QVERIFY(!table.contains(QStringLiteral("&AMP;")));
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            // Keys include the ampersand and the semicolon, so a lookup has to pass the whole
            // reference.
            QVERIFY(it.key().startsWith(u'&') && it.key().endsWith(u';'));
        }
    }

    void description() {
        QString buffer;
        auto root = parseHighlightedHTML(QStringLiteral("<span class=\"a\">x</span>"), buffer);
        QVERIFY(root);
        const QString text = root->description();
        // The addresses differ from run to run, so the text is matched by shape. The two captures
        // are the root's own address and the parent address printed by its child.
        const QRegularExpression shape(QStringLiteral(
            "^<ClassRangeNode:0x([0-9A-F]+): classes=, range=\\{0, 0\\}, children=\\(\n"
            "    <ClassRangeNode:0x[0-9A-F]+: classes=a, range=\\{0, 1\\}, children=\\(\n\\), "
            "parent=0x([0-9A-F]+)>\n\\), parent=0x0>$"));
        const auto match = shape.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        QCOMPARE(match.captured(1), match.captured(2));
    }
};

// Nothing here needs a window system, so a core application object is enough.
QTEST_GUILESS_MAIN(TestHTMLParser)
#include "tst_htmlparser.moc"
