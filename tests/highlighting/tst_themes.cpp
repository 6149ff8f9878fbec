/*
 * Checks how themes are read from JSON, how a list of highlight class names is resolved to a
 * colour and traits, and how that result becomes fonts and text formats. Small documents and
 * hand-made themes pin down the rules first, including what happens on malformed input. The
 * built-in themes are then looked up by name and each of their documents is tested against common
 * rules. Tests ending in _data fill the table for the test of the same name, and the list of theme
 * names serves both as the expected catalogue and as the source of rows.
 */
#include "BuiltInThemes.h"
#include "CapturingLogger.h"
#include "ThemeAttributes.h"

#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

namespace {

using Attribute = ThemeAttributes::Attribute;

// Wraps each name as it is, keeping order and duplicates and accepting unknown names, so tests can
// build traits the font code does not recognise.
QList<ThemeAttributes::TextAttribute> traits(const QStringList& names) {
    QList<ThemeAttributes::TextAttribute> result;
    for (const auto& n : names) {
        result.append({n});
    }
    return result;
}

// Test documents are written with single quotes for legibility.
QByteArray json(const char* text) {
    // Every apostrophe is replaced, so a test document cannot contain one as part of a value.
    return QByteArray(text).replace('\'', '"');
}

// Takes components from 0 to 255 and scales them to the 0 to 1 range of Color, fully opaque: 0x33,
// or 51, becomes 0.2.
Color rgb(int r, int g, int b) {
    return Color(r / 255.0, g / 255.0, b / 255.0, 1.0);
}

// Kept in the order QStringList::sort gives, because builtInLookups sorts the real names and
// compares the lists as a whole. A new theme has to be inserted in its sorted place.
const QStringList allThemeNames = {
    "a11y-dark",
    "a11y-light",
    "agate",
    "an-old-hope",
    "androidstudio",
    "arduino-light",
    "arta",
    "ascetic",
    "atelier-cave-dark",
    "atelier-cave-light",
    "atelier-dune-dark",
    "atelier-dune-light",
    "atelier-estuary-dark",
    "atelier-estuary-light",
    "atelier-forest-dark",
    "atelier-forest-light",
    "atelier-heath-dark",
    "atelier-heath-light",
    "atelier-lakeside-dark",
    "atelier-lakeside-light",
    "atelier-plateau-dark",
    "atelier-plateau-light",
    "atelier-savanna-dark",
    "atelier-savanna-light",
    "atelier-seaside-dark",
    "atelier-seaside-light",
    "atelier-sulphurpool-dark",
    "atelier-sulphurpool-light",
    "atom-one-dark",
    "atom-one-dark-reasonable",
    "atom-one-light",
    "brown-paper",
    "codepen-embed",
    "color-brewer",
    "darcula",
    "dark",
    "darkula",
    "default",
    "docco",
    "dracula",
    "far",
    "foundation",
    "github",
    "github-gist",
    "gml",
    "googlecode",
    "grayscale",
    "gruvbox-dark",
    "gruvbox-light",
    "hopscotch",
    "hybrid",
    "idea",
    "ir-black",
    "isbl-editor-dark",
    "isbl-editor-light",
    "kimbie.dark",
    "kimbie.light",
    "lightfair",
    "magula",
    "mono-blue",
    "monokai",
    "monokai-sublime",
    "nord",
    "obsidian",
    "ocean",
    "paraiso-dark",
    "paraiso-light",
    "pojoaque",
    "purebasic",
    "qtcreator_dark",
    "qtcreator_light",
    "railscasts",
    "rainbow",
    "routeros",
    "school-book",
    "shades-of-purple",
    "solarized-dark",
    "solarized-light",
    "sunburst",
    "tomorrow",
    "tomorrow-night",
    "tomorrow-night-blue",
    "tomorrow-night-bright",
    "tomorrow-night-eighties",
    "vs",
    "vs2015",
    "xcode",
    "xcode-dark",
    "xt256",
    "zenburn",
};

// The class keys a theme document may use. They are spelled in camel case, unlike the class names
// in the markup: "builtIn" here stands against "hljs-built_in" there.
const QStringList classKeys = {
    "comment", "quote",       "variable",   "templateVariable",
    "tag",     "name",        "selectorId", "selectorClass",
    "regexp",  "deletion",    "number",     "builtIn",
    "literal", "type",        "params",     "meta",
    "link",    "attribute",   "string",     "symbol",
    "bullet",  "addition",    "title",      "section",
    "keyword", "selectorTag", "emphasis",   "strong",
};

} // namespace

Q_DECLARE_METATYPE(Color)

class TestThemes : public QObject {
    Q_OBJECT
private slots:
    void colorText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Color>("color");
        // The fallback for text that does not have exactly six characters once surrounding blanks
        // and one leading hash are gone.
        const Color grey(0.3, 0.3, 0.3, 1.0);
        QTest::newRow("six digits") << "#859900" << rgb(0x85, 0x99, 0x00);
        // Surrounding blanks are trimmed, the hash is optional and either letter case is read.
        QTest::newRow("lower case, blanks") << " 002b36 \n" << rgb(0x00, 0x2B, 0x36);
        // The prefix counts towards the six characters but adds no digits, which leaves 0x12AB:
        // red 0, green 0x12, blue 0xAB.
        QTest::newRow("0X prefix") << "#0X12AB" << rgb(0x00, 0x12, 0xAB);
        QTest::newRow("0x prefix is upper-cased") << "0x12ab" << rgb(0x00, 0x12, 0xAB);
        QTest::newRow("0X without a digit after it") << "0XZZZZ" << rgb(0, 0, 0);
        // Reading stops at the first character that is no digit. "12" alone is the number 0x12,
        // which lands in the lowest byte, blue.
        QTest::newRow("hexadecimal prefix only") << "12G456" << rgb(0, 0, 0x12);
        // Six characters without a digit give zero, so black and not the grey fallback, which
        // depends on the length alone.
        QTest::newRow("no digit") << "ZZZZZZ" << rgb(0, 0, 0);
        QTest::newRow("short form") << "#fff" << grey;
        QTest::newRow("empty") << "" << grey;
        QTest::newRow("seven digits") << "#1234567" << grey;
        // Only one hash is removed; the other makes seven characters.
        QTest::newRow("two hashes") << "##ABCDEF" << grey;
        QTest::newRow("alpha digits") << "#11223344" << grey;
        QTest::newRow("colour name") << "red" << grey;
        // Trimming happens before the hash is removed, so this blank stays and counts as the sixth
        // character. Reading then skips it and gets 0x12345, that is 01, 23, 45.
        QTest::newRow("blank after hash") << "# 12345" << rgb(0x01, 0x23, 0x45);
        // Seven code units but six characters, so the length is accepted. Reading stops at the
        // combining mark after ABCDE, and 0x0ABCDE is what remains.
        QTest::newRow("combining mark counts with its letter")
            << QString::fromUtf16(u"ABCDE\u0301F") << rgb(0x0A, 0xBC, 0xDE);
    }
    void colorText() {
        QFETCH(QString, text);
        QFETCH(Color, color);
        const Color got = hexColor(text);
        QCOMPARE(got, color);
    }

    void readsDocuments_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("failure"); // part of the failure reason; empty: reads
        const auto row = [](const char* name, const char* document, const char* failure) {
            QTest::newRow(name) << json(document) << QString::fromUtf8(failure);
        };
        row("default document", "{'defaultAttributes':{'color':'#000000','textAttributes':[]}}",
            "");
        // Null is allowed for the optional fields only; the rows below show it rejected for
        // textAttributes and defaultAttributes. The unknown trait "sparkle" is kept without an
        // error.
        row("nulls are absent, unknown keys ignored",
            "{'fontName':null,'fontSize':null,'backgroundColor':null,'comment':null,'x':[1],"
            "'defaultAttributes':{'color':null,'textAttributes':['bold','sparkle'],'y':2}}",
            "");
        row("integer font size", "{'fontSize':15,'defaultAttributes':{'textAttributes':[]}}", "");
        // A class may be left out altogether, but once it is present it must have its list of
        // traits, even an empty one.
        row("attribute without textAttributes",
            "{'defaultAttributes':{'textAttributes':[]},'comment':{'color':'#586E75'}}",
            "No value for \"comment.textAttributes\"");
        row("textAttributes null", "{'defaultAttributes':{'textAttributes':null}}",
            "No value for \"defaultAttributes.textAttributes\"");
        row("textAttributes not an array", "{'defaultAttributes':{'textAttributes':'bold'}}",
            "\"defaultAttributes.textAttributes\"");
        // The reason names the path down to the array index, counted from 0.
        row("trait not a string", "{'defaultAttributes':{'textAttributes':['bold',1]}}",
            "\"defaultAttributes.textAttributes[1]\"");
        row("missing defaultAttributes", "{'comment':{'textAttributes':[]}}",
            "No value for \"defaultAttributes\"");
        row("defaultAttributes null", "{'defaultAttributes':null}",
            "No value for \"defaultAttributes\"");
        row("defaultAttributes not an object", "{'defaultAttributes':[]}",
            "an object at \"defaultAttributes\"");
        row("colour as a number", "{'defaultAttributes':{'color':0,'textAttributes':[]}}",
            "\"defaultAttributes.color\"");
        row("background as a number",
            "{'backgroundColor':255,'defaultAttributes':{'textAttributes':[]}}",
            "\"backgroundColor\"");
        row("font size as text", "{'fontSize':'15','defaultAttributes':{'textAttributes':[]}}",
            "a number at \"fontSize\"");
        row("font name as a number", "{'fontName':1,'defaultAttributes':{'textAttributes':[]}}",
            "a string at \"fontName\"");
        row("class attribute not an object",
            "{'defaultAttributes':{'textAttributes':[]},'keyword':'bold'}",
            "an object at \"keyword\"");
        row("top level array", "[{'defaultAttributes':{'textAttributes':[]}}]", "(top level)");
        row("not JSON", "{defaultAttributes:", "not valid JSON");
        row("empty", "", "not valid JSON");
        // 0xC3 opens a two-byte sequence and 0x28 cannot continue it, so the bytes are rejected
        // before any field is read.
        row("invalid UTF-8", "{'fontName':'\xC3\x28','defaultAttributes':{'textAttributes':[]}}",
            "not valid JSON");
    }
    void readsDocuments() {
        QFETCH(QByteArray, document);
        QFETCH(QString, failure);
        ScopedLogCapture capture(LogLevel::all);
        AppError error;
        const auto theme = ThemeAttributes::fromJSON(document, &error);
        // Success must agree with the row in both directions. The printed reason explains a
        // document that was unexpectedly refused.
        QVERIFY2(theme.has_value() == failure.isEmpty(), qPrintable(error.failureReason));
        if (!failure.isEmpty()) {
            // Callers get both a general description and the specific reason.
            QVERIFY(!error.description.isEmpty());
            QVERIFY2(error.failureReason.contains(failure), qPrintable(error.failureReason));
        }
        // Reading reports to its caller and writes nothing itself.
        QVERIFY(capture->records().empty());
    }

    void readsValues() {
        const auto theme = ThemeAttributes::fromJSON(
            json("{'fontName':'Monaco','fontSize':15.5,'backgroundColor':'#002B36',"
                 "'defaultAttributes':{'color':'#839496','textAttributes':[]},"
                 "'strong':{'textAttributes':['bold','bold']},'comment':{'color':'#586e75','"
                 "textAttributes':['italic']}}"));
        QVERIFY(theme);
        QCOMPARE(theme->fontName, QStringLiteral("Monaco"));
        QCOMPARE(theme->fontSize, 15.5);
        QCOMPARE(theme->backgroundColor, rgb(0x00, 0x2B, 0x36));
        QCOMPARE(theme->defaultAttributes.color, rgb(0x83, 0x94, 0x96));
        // A class without a colour stays without one after reading; black or the default colour is
        // not filled in.
        QVERIFY(!theme->strong->color);
        // Repeated traits are kept, not merged.
        QCOMPARE(theme->strong->textAttributes, traits({"bold", "bold"}));
        QCOMPARE(theme->comment->color, rgb(0x58, 0x6E, 0x75));
        QVERIFY(!theme->keyword);

        // The default theme, written, is the default document; documents read back unchanged.
        QCOMPARE(ThemeAttributes().toJSON(),
                 json("{'defaultAttributes':{'color':'#000000','textAttributes':[]}}"));
        // Compares themes and not bytes, since the source had lower-case digits in one colour and
        // its keys in another order.
        QCOMPARE(ThemeAttributes::fromJSON(theme->toJSON()), theme);
    }

    void classNames() {
        // Walks the enumeration by number, so its values have to run from 0 without gaps and the
        // count has to match.
        for (int i = 0; i < hljsClassNameCount; ++i) {
            const auto name = static_cast<HLJSClassName>(i);
            QCOMPARE(hljsClassNameFromText(hljsClassNameText(name)), name);
        }
        // The underscore here and the hyphen in the next name belong to the spelling of the
        // classes and are not interchangeable.
        QCOMPARE(hljsClassNameFromText("hljs-built_in"), HLJSClassName::hljsBuiltIn);
        QCOMPARE(hljsClassNameFromText("hljs-template-variable"),
                 HLJSClassName::hljsTemplateVariable);
        QVERIFY(!hljsClassNameFromText("HLJS-keyword"));
        QVERIFY(!hljsClassNameFromText("hljs-attr"));
        QVERIFY(!hljsClassNameFromText(""));
    }

    void resolvesClasses_data() {
        QTest::addColumn<QStringList>("classes");
        QTest::addColumn<std::optional<Color>>("color");
        QTest::addColumn<QStringList>("traits");
        // These colours repeat by hand the theme set up in resolvesClasses, so the two have to be
        // changed together.
        const Color def = rgb(1, 1, 1), string = rgb(2, 2, 2), meta = rgb(3, 3, 3),
                    title = rgb(4, 4, 4);
        // A class that is styled without a colour yields no colour; the default one is not put in
        // its place.
        QTest::newRow("styled without colour")
            << QStringList{"hljs-keyword"} << std::optional<Color>() << QStringList{"bold"};
        QTest::newRow("scope suffix skipped")
            << QStringList{"hljs-title", "function_"} << std::optional(title) << QStringList{};
        // Traits follow the order of the classes: italic from the string class, then bold from
        // meta.
        QTest::newRow("last colour wins, traits add up")
            << QStringList{"hljs-string", "hljs-meta"} << std::optional(meta)
            << QStringList{"italic", "bold"};
        QTest::newRow("colourless class keeps the earlier colour")
            << QStringList{"hljs-string", "hljs-keyword"} << std::optional(string)
            << QStringList{"italic", "bold"};
        // A known class with no style of its own contributes the default attributes, traits
        // included.
        QTest::newRow("known but not styled: default attributes")
            << QStringList{"hljs-number"} << std::optional(def) << QStringList{"underline"};
        QTest::newRow("addition is never styled")
            << QStringList{"hljs-addition"} << std::optional(def) << QStringList{"underline"};
        QTest::newRow("base class")
            << QStringList{"hljs"} << std::optional(def) << QStringList{"underline"};
        // With no recognised class the result is empty, without even the default attributes.
        // Matching is case-sensitive, which is why "Hljs-string" does not count.
        QTest::newRow("nothing recognised") << QStringList{"language-xml", "", "Hljs-string"}
                                            << std::optional<Color>() << QStringList{};
        QTest::newRow("empty list") << QStringList{} << std::optional<Color>() << QStringList{};
    }
    void resolvesClasses() {
        QFETCH(QStringList, classes);
        QFETCH(std::optional<Color>, color);
        QFETCH(QStringList, traits);
        ThemeAttributes theme;
        // The fetched variable named traits hides the helper function in this scope, hence the
        // leading colons.
        theme.defaultAttributes = {rgb(1, 1, 1), ::traits({"underline"})};
        theme.string = Attribute{rgb(2, 2, 2), ::traits({"italic"})};
        theme.meta = Attribute{rgb(3, 3, 3), ::traits({"bold"})};
        theme.title = Attribute{rgb(4, 4, 4), {}};
        theme.keyword = Attribute{std::nullopt, ::traits({"bold"})};
        const Attribute got = theme.attributeForClasses(classes);
        QCOMPARE(got.color, color);
        QCOMPARE(got.textAttributes, ::traits(traits));
    }

    void titleFallsBackToDefault() {
        ThemeAttributes theme;
        theme.defaultAttributes.color = rgb(9, 9, 9);
        // "hljs-title" is known but unstyled in this theme, so it brings the default colour, and
        // the unknown "function_" after it must not clear that.
        QCOMPARE(theme.attributeForClasses({"hljs-title", "function_"}).color, rgb(9, 9, 9));
    }

    void fonts() {
        ThemeAttributes theme;
        // 13 points is the size used when the theme gives none.
        QCOMPARE(themeFont({}, theme).pointSizeF(), 13.0);
        QVERIFY(!themeFont({}, theme).bold());
        theme.fontSize = 15;
        // The unknown trait stands between two known ones to show that it is skipped without
        // ending the loop over the list.
        const QFont boldItalic = themeFont(traits({"italic", "sparkle", "bold"}), theme);
        QCOMPARE(boldItalic.pointSizeF(), 15.0);
        QVERIFY(boldItalic.bold());
        QCOMPARE(boldItalic.style(), QFont::StyleItalic);
        // Trait names are case-sensitive.
        QVERIFY(!themeFont(traits({"Bold"}), theme).bold());
        theme.fontSize = 0; // no font has this size
        QCOMPARE(themeFont({}, theme).pointSizeF(), 13.0);

        // Monaco is asked for as a fixed-pitch font, so a monospace font stands in for it.
        theme.fontName = QStringLiteral("Monaco");
        const QFont monaco = themeFont({}, theme);
        QCOMPARE(monaco.family(), QStringLiteral("Monaco"));
        QVERIFY(QFontInfo(monaco).fixedPitch());
    }

    void attributeDictionaries() {
        ThemeAttributes theme;
        theme.defaultAttributes = {rgb(0x83, 0x94, 0x96), traits({"bold"})};
        const QTextCharFormat plain = defaultTextAttributes(theme);
        QCOMPARE(plain.foreground().color(), rgb(0x83, 0x94, 0x96).toQColor());
        QVERIFY(!plain.font().bold()); // traits of the default attributes are not applied
        QCOMPARE(plain.font().pointSizeF(), 13.0);

        theme.defaultAttributes.color.reset();
        // A theme without a default colour still gives the text an explicit one.
        QCOMPARE(defaultTextAttributes(theme).foreground().color(), QColor(Qt::black));

        const QTextCharFormat colourless =
            classTextAttributes({std::nullopt, traits({"bold"})}, theme);
        // The property itself is tested because an unset brush also reports black as its colour.
        // Leaving it out means that merging this format keeps the colour already there.
        QVERIFY(!colourless.hasProperty(QTextFormat::ForegroundBrush));
        QVERIFY(colourless.font().bold());
        const QTextCharFormat coloured = classTextAttributes({rgb(0xDC, 0x32, 0x2F), {}}, theme);
        QCOMPARE(coloured.foreground().color(), QColor(0xDC, 0x32, 0x2F));
        QVERIFY(!coloured.font().bold());
    }

    void builtInLookups() {
        ScopedLogCapture capture(LogLevel::all);
        // The order in which the names are delivered is not part of the check, so they are sorted
        // first.
        QStringList names = BuiltInThemes::names();
        names.sort();
        QCOMPARE(names, allThemeNames);

        const auto solarized = BuiltInThemes::theme("solarized-dark");
        QVERIFY(solarized);
        QCOMPARE(solarized->backgroundColor, rgb(0x00, 0x2B, 0x36));
        QCOMPARE(solarized->defaultAttributes.color, rgb(0x83, 0x94, 0x96));
        QCOMPARE(solarized->attribute->color, rgb(0x85, 0x99, 0x00));
        QVERIFY(!solarized->strong->color);
        QVERIFY(!solarized->params && !solarized->tag && !solarized->addition);
        // The size in bytes and the opening key are pinned, so reformatting or reordering the
        // stored document fails here even if it still reads as the same theme.
        QCOMPARE(BuiltInThemes::all().value("solarized-dark").size(), 1322);
        QVERIFY(BuiltInThemes::all()
                    .value("solarized-dark")
                    .startsWith(json("{'selectorTag':{'color':'#859900'")));

        // This theme is the plain default one, both as a value and byte for byte as a document.
        QCOMPARE(BuiltInThemes::theme("darkula"), ThemeAttributes());
        QCOMPARE(BuiltInThemes::all().value("darkula"), ThemeAttributes().toJSON());
        // Lookup is case-sensitive. An unknown or empty name yields no theme, and the capture
        // below shows that nothing is logged for it.
        QVERIFY(!BuiltInThemes::theme("Solarized-Dark"));
        QVERIFY(!BuiltInThemes::theme(""));
        QVERIFY(capture->records().empty());
    }

    // What every built-in document has in common.
    void builtInDocuments_data() {
        QTest::addColumn<QString>("name");
        for (const QString& name : allThemeNames) {
            // One row per theme, so a failure names the document concerned and the others are
            // still tested.
            QTest::newRow(qPrintable(name)) << name;
        }
    }
    void builtInDocuments() {
        QFETCH(QString, name);
        // Within this function the variable hides the json helper defined above.
        const QByteArray json = BuiltInThemes::all().value(name);
        QVERIFY(!json.isEmpty());
        QJsonParseError parseError;
        const QJsonObject document = QJsonDocument::fromJson(json, &parseError).object();
        QCOMPARE(parseError.error, QJsonParseError::NoError);

        // Stricter than the reader, which also takes lower-case digits or no hash: built-in
        // documents use one spelling.
        static const QRegularExpression colourShape(QStringLiteral("^#[0-9A-F]{6}$"));
        // A failing check returns from the lambda only. The test is marked as failed, but the code
        // after the call still runs.
        const auto checkAttribute = [](const QJsonValue& value, const QString& key) {
            QVERIFY2(value.isObject(), qPrintable(key));
            const QJsonObject attribute = value.toObject();
            for (const QString& field : attribute.keys()) {
                QVERIFY2(field == "color" || field == "textAttributes",
                         qPrintable(key + "." + field));
            }
            if (attribute.contains("color")) {
                QVERIFY2(colourShape.match(attribute.value("color").toString()).hasMatch(),
                         qPrintable(key));
            }
            // Required in each attribute, as the reader refuses one without it; the colour above
            // is optional.
            QVERIFY2(attribute.value("textAttributes").isArray(), qPrintable(key));
            for (const QJsonValue& trait : attribute.value("textAttributes").toArray()) {
                // Other traits would be read without complaint and then have no effect on the
                // font.
                QVERIFY2(trait == QJsonValue("bold") || trait == QJsonValue("italic"),
                         qPrintable(key));
            }
        };

        for (const QString& key : document.keys()) {
            // The reader ignores unknown keys, so a misspelled class would silently lose its style
            // if it were not caught here.
            QVERIFY2(key == "defaultAttributes" || key == "backgroundColor" ||
                         classKeys.contains(key),
                     qPrintable("unknown key " + key));
        }
        // No built-in theme sets a font, so the size from themeFont stays at its default.
        QVERIFY(!document.contains("fontName") && !document.contains("fontSize"));
        QVERIFY(!document.contains("addition"));
        const QJsonObject defaults = document.value("defaultAttributes").toObject();
        QVERIFY(defaults.contains("color"));
        // Default traits are not applied to plain text, so a document listing some would promise a
        // look that does not appear.
        QCOMPARE(defaults.value("textAttributes").toArray().size(), 0);
        checkAttribute(document.value("defaultAttributes"), "defaultAttributes");
        for (const QString& key : classKeys) {
            if (document.contains(key)) {
                checkAttribute(document.value(key), key);
            }
        }
        // The four themes without a background of their own. The comparison works both ways: a
        // listed theme that gains a background fails just like another one that loses it.
        const bool keepsSystemBackground =
            QStringList{"darkula", "lightfair", "magula", "school-book"}.contains(name);
        QCOMPARE(document.contains("backgroundColor"), !keepsSystemBackground);
        if (!keepsSystemBackground) {
            QVERIFY(colourShape.match(document.value("backgroundColor").toString()).hasMatch());
        }

        // The capture starts here so that it covers the lookup alone.
        ScopedLogCapture capture(LogLevel::all);
        const auto theme = BuiltInThemes::theme(name);
        QVERIFY(theme);
        QVERIFY(capture->records().empty());
        // No class is drawn in the background colour, where it would be invisible.
        if (theme->backgroundColor) {
            QVERIFY(theme->defaultAttributes.color != theme->backgroundColor);
            for (int i = 1; i < hljsClassNameCount; ++i) {
                const auto& attribute = theme->classAttribute(static_cast<HLJSClassName>(i));
                // An attribute without a colour passes too, because an empty optional differs from
                // the background that is known to be set here.
                QVERIFY(!attribute || attribute->color != theme->backgroundColor);
            }
        }
    }
};

// The font and text format tests need a GUI application object, unlike a test of plain strings.
QTEST_MAIN(TestThemes)
#include "tst_themes.moc"
