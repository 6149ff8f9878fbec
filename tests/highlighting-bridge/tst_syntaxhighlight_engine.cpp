// The JavaScriptCore wrappers and the engine's lifetime and threads. JavaScriptCore's GObjects
// are counted by hooking their classes' constructed and finalize functions: a reference that a
// wrapper forgets to drop keeps an object alive, which the leak checker would not report (the
// engine's own allocations are suppressed there).

#include "BuiltInThemes.h"
#include "CapturingLogger.h"
#include "HighlightedHTMLParser.h"
#include "JSCObjectRef.h"
#include "JSCScriptContext.h"
#include "JSCScriptValue.h"
#include "SyntaxHighlight.h"
#include "hljs/HighlightScripts.h"

#include <QtTest>
#include <atomic>
#include <thread>

namespace {

// Live instances of one GObject class, counted from the moment install() is called.
template <int Tag> struct LiveCount {
    // Atomic because objects are also created and finalized on worker threads. As static members
    // of a template, the counter and the two chained pointers exist once per Tag, so the four
    // aliases below count independently.
    static inline std::atomic<int> live{0};
    static inline void (*chainedConstructed)(GObject*) = nullptr;
    static inline void (*chainedFinalize)(GObject*) = nullptr;

    // Runs in place of the class's own constructed function and hands on to it. The hooks see only
    // objects that GObject constructs or finalizes after install(), so an object made earlier
    // would lower the count without ever having raised it.
    static void constructed(GObject* object) {
        ++live;
        chainedConstructed(object);
    }
    static void finalize(GObject* object) {
        --live;
        chainedFinalize(object);
    }
    // Call once per Tag and class, before any instance exists and before other threads run. A
    // second call would save the hook itself as the chained function, and the next construction
    // would then recurse without end.
    static void install(GType type) {
        // The class stays referenced for the life of the process, like every class in use.
        auto* objectClass = G_OBJECT_CLASS(g_type_class_ref(type));
        // The class's own functions have to be saved before the slots are overwritten, since the
        // hooks call through these pointers.
        chainedConstructed = objectClass->constructed;
        chainedFinalize = objectClass->finalize;
        objectClass->constructed = constructed;
        objectClass->finalize = finalize;
    }
};

using LiveContexts = LiveCount<0>;
using LiveValues = LiveCount<1>;
using LiveMachines = LiveCount<2>;
using LiveExceptions = LiveCount<3>;

struct Counts {
    int contexts;
    int values;
    int machines;
    int exceptions;
    bool operator==(const Counts&) const = default;
};

// The initializers follow the field order of Counts. The four counters are read one after another,
// not as one snapshot, so the result is exact only while no other thread creates or drops objects;
// the worker test therefore calls this before starting its threads and after joining them.
Counts liveObjects() {
    return {LiveContexts::live, LiveValues::live, LiveMachines::live, LiveExceptions::live};
}

// The tests mostly compare these texts instead of the structs, so that a failing QCOMPARE prints
// the actual numbers.
QString describe(const Counts& c) {
    return QStringLiteral("contexts %1, values %2, machines %3, exceptions %4")
        .arg(c.contexts)
        .arg(c.values)
        .arg(c.machines)
        .arg(c.exceptions);
}

const char* sampleScript =
    "if [ -f \"$HOME/.profile\" ]; then\n  . \"$HOME/.profile\" # load\nfi\n";

QString describe(const HighlightRange& range) {
    return QStringLiteral("{%1, %2} %3")
        .arg(range.range.location)
        .arg(range.range.length)
        .arg(range.attributes.foreground().color().name());
}

// A copy of the ranges whose formats share no data with the originals.
QList<HighlightRange> unshared(const QList<HighlightRange>& ranges) {
    // QTextCharFormat is implicitly shared, so copying one would only add a reference to the same
    // data. Setting the properties one by one on a fresh format gives each copy data of its own.
    QList<HighlightRange> copies;
    for (const HighlightRange& range : ranges) {
        QTextCharFormat format;
        // Held in a local because begin() and end() must come from the same map; two calls of
        // properties() would give iterators into two different temporaries.
        const QMap<int, QVariant> properties = range.attributes.properties();
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            format.setProperty(it.key(), it.value());
        }
        copies.append({range.range, format});
    }
    return copies;
}

// Where two lists of ranges part, said in words.
QString firstDifference(const QList<HighlightRange>& got, const QList<HighlightRange>& expected) {
    // Walks only the common length. When one list is a prefix of the other, no pair differs and
    // the final return reports just the two sizes.
    for (qsizetype i = 0; i < qMin(got.size(), expected.size()); ++i) {
        if (!(got[i] == expected[i])) {
            QString properties;
            const auto a = got[i].attributes.properties();
            const auto b = expected[i].attributes.properties();
            // The first pass goes through the properties that were got and reports those absent
            // from the expected format or of another value; for an absent key, value() gives an
            // invalid QVariant. The second pass needs to report only keys that the first could not
            // meet. If two ranges differ in position alone, properties stays empty and the
            // described ranges show the difference.
            for (auto it = a.begin(); it != a.end(); ++it) {
                if (!b.contains(it.key()) || b.value(it.key()) != it.value()) {
                    QDebug(&properties)
                        << it.key() << it.value() << "expected" << b.value(it.key());
                }
            }
            for (auto it = b.begin(); it != b.end(); ++it) {
                if (!a.contains(it.key())) {
                    QDebug(&properties) << it.key() << "missing, expected" << it.value();
                }
            }
            // The three texts go into a single arg() call, so a percent sign followed by a digit
            // inside one of them is not taken for a placeholder by a later call.
            return QStringLiteral("%1 ranges, expected %2; range %3 is %4, expected %5 (%6)")
                .arg(got.size())
                .arg(expected.size())
                .arg(i)
                .arg(describe(got[i]), describe(expected[i]), properties);
        }
    }
    return QStringLiteral("%1 ranges, expected %2").arg(got.size()).arg(expected.size());
}

// The ranges that highlight.js's own HTML gives (highlight.js alone, in a context of its own):
// the spans breadth first, outer ones before inner ones, each with its classes' attributes.
QList<HighlightRange> rangesOfTheHTML(const JSCScriptContext& context, const QString& code,
                                      const QString& language, bool ignoreIllegals,
                                      const ThemeAttributes& theme) {
    // The caller must have evaluated the highlight.js bundle in this context already. An empty
    // language selects automatic detection, and ignoreIllegals then has no effect on the result.
    const JSCScriptValue hljs = context.global("hljs");
    const JSCScriptValue result =
        language.isEmpty()
            ? hljs.invokeMethod("highlightAuto", std::array{context.string(code)})
            : hljs.invokeMethod("highlight",
                                std::array{context.string(language), context.string(code),
                                           context.boolean(ignoreIllegals)});
    const QString html = result.property("value").toText().value_or(QString());
    QString buffer;
    const std::unique_ptr<ClassRangeNode> root = parseHighlightedHTML(html, buffer);
    // The text left after parsing must equal the input, or the offsets would refer to something
    // else. An empty list always means failure here, because success gives at least the base
    // range, even {0, 0} for empty code; the caller checks for that.
    if (!root || buffer != code) {
        return {};
    }
    // The base range comes first and covers the whole code with the default attributes; the spans
    // follow it.
    QList<HighlightRange> ranges{{{0, code.size()}, defaultTextAttributes(theme)}};
    // The queue holds plain pointers into the tree that root owns, so root has to live until the
    // loop ends.
    std::vector<const ClassRangeNode*> queue;
    for (const auto& child : root->children) {
        queue.push_back(child.get());
    }
    // Goes by index because push_back can reallocate the queue and invalidate iterators. With top
    // spans A and B, and C inside A, the queue starts as A, B; visiting A appends C, so the ranges
    // come out as A, B, C.
    for (std::size_t next = 0; next < queue.size(); ++next) {
        for (const auto& child : queue[next]->children) {
            queue.push_back(child.get());
        }
        ranges.append(
            {{queue[next]->range.location, queue[next]->range.length},
             classTextAttributes(
                 theme.attributeForClasses(queue[next]->classes.split(QLatin1Char(' '))), theme)});
    }
    return ranges;
}

} // namespace

// QtTest runs initTestCase first and then the private slots in declaration order; a slot whose
// name ends in _data fills the table of rows for the slot it is named after. Since the counting
// hooks are installed in initTestCase, no JavaScriptCore object may be created before it.
class TestSyntaxHighlightEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void objectRefCountsReferences();
    void exceptionsReachTheHandler_data();
    void exceptionsReachTheHandler();
    void handlerGoesWithItsContext();
    void textsKeepEveryCharacter();
    void listsOfValues();
    void wrappersReleaseEveryReference();
    void enginesReleaseEverything();
    void enginesOnWorkerThreads();
    void rangesAreThoseOfTheHTML_data();
    void rangesAreThoseOfTheHTML();

private:
    // Set and read in initTestCase only; the later tests take their own count at their start, so
    // one test's leak does not make the following ones fail.
    Counts baseline{};
};

// Installs the four hooks while nothing is alive yet, which the comparison with an all-zero Counts
// confirms, and then proves that they count both up and down.
void TestSyntaxHighlightEngine::initTestCase() {
    LiveContexts::install(JSC_TYPE_CONTEXT);
    LiveValues::install(JSC_TYPE_VALUE);
    LiveMachines::install(JSC_TYPE_VIRTUAL_MACHINE);
    LiveExceptions::install(JSC_TYPE_EXCEPTION);
    baseline = liveObjects();
    QCOMPARE(describe(baseline), describe(Counts{}));
    {
        // The counting itself works: one context with its machine, one value.
        JSCScriptContext context({});
        // Kept in a named variable so that the value is still alive when the objects are counted.
        // Leaving the block destroys it before the context, and the counts must then be back at
        // the baseline.
        const JSCScriptValue value = context.evaluate("1");
        QCOMPARE(describe(liveObjects()), describe(Counts{1, 1, 1, 0}));
    }
    QCOMPARE(describe(liveObjects()), describe(baseline));
}

void TestSyntaxHighlightEngine::objectRefCountsReferences() {
    const Counts before = liveObjects();
    {
        // adopt() takes over the reference that the creating function returns and adds none, which
        // is why the count is 1 below. retain(), further down, adds a reference of its own to a
        // pointer that somebody else holds.
        auto context = JSCObjectRef<JSCContext>::adopt(jsc_context_new());
        auto value = JSCObjectRef<JSCValue>::adopt(jsc_value_new_number(context.get(), 1));
        QCOMPARE(G_OBJECT(value.get())->ref_count, 1u);
        {
            JSCObjectRef<JSCValue> copy = value;
            QCOMPARE(G_OBJECT(value.get())->ref_count, 2u);
            // Moving hands over the reference: copy becomes empty and the count stays at 2, one
            // for value and one for moved.
            JSCObjectRef<JSCValue> moved = std::move(copy);
            QVERIFY(!copy);
            QCOMPARE(G_OBJECT(value.get())->ref_count, 2u);
            moved = value; // self-sharing assignment keeps the count right
            QCOMPARE(G_OBJECT(value.get())->ref_count, 2u);
        }
        // The inner block has ended and moved has dropped its reference, while the emptied copy
        // had none to drop, so the count goes from 2 to 1.
        QCOMPARE(G_OBJECT(value.get())->ref_count, 1u);
        auto retained = JSCObjectRef<JSCValue>::retain(value.get());
        QCOMPARE(G_OBJECT(value.get())->ref_count, 2u);
        retained.reset();
        QVERIFY(!retained);
        QCOMPARE(G_OBJECT(value.get())->ref_count, 1u);
    }
    QCOMPARE(liveObjects(), before);
}

// Each row pairs a script with the exact text that the handler must receive. A thrown value that
// is not an Error arrives as its plain string form, so throwing 5 gives "5" without a prefix.
void TestSyntaxHighlightEngine::exceptionsReachTheHandler_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("text");
    QTest::newRow("error object") << QByteArray("throw new Error('boom')") << "Error: boom";
    QTest::newRow("type error") << QByteArray("null.x")
                                << "TypeError: null is not an object (evaluating 'null.x')";
    QTest::newRow("plain value") << QByteArray("throw 5") << "5";
    QTest::newRow("no text") << QByteArray("throw ''") << "";
    // The wording of this message, like that of the type error, comes from JavaScriptCore itself
    // and can differ between its versions.
    QTest::newRow("syntax error") << QByteArray("var = ;")
                                  << "SyntaxError: Unexpected token '='. Expected a parameter "
                                     "pattern or a ')' in parameter list.";
}

void TestSyntaxHighlightEngine::exceptionsReachTheHandler() {
    QFETCH(QByteArray, script);
    QFETCH(QString, text);
    // Declared before the context, and so destroyed after it, because the handler refers to this
    // list.
    QStringList seen;
    JSCScriptContext context([&seen](const QString& exception) { seen << exception; });
    const JSCScriptValue result = context.evaluate(script.toStdString());
    // A script that raises gives a value that is present and undefined, which is different from
    // the absent value of a default-constructed JSCScriptValue.
    QVERIFY(result.isPresent());
    QVERIFY(result.isUndefined());
    QCOMPARE(seen, QStringList{text});
    // The context goes on working after an exception.
    QCOMPARE(context.evaluate("6 * 7").toText(), std::optional<QString>(QStringLiteral("42")));
    // Still one entry: the successful evaluation must not report the earlier exception again.
    QCOMPARE(seen.size(), 1);
}

void TestSyntaxHighlightEngine::handlerGoesWithItsContext() {
    // The use count shows how long the handler lives. The lambda captures a copy of the pointer,
    // so the count is 2 while the context holds the handler and 1 again once both are gone; a
    // handler that outlived its context would keep it at 2.
    auto token = std::make_shared<int>(0);
    {
        JSCScriptContext context([token](const QString&) { ++*token; });
        QCOMPARE(token.use_count(), 2);
        // A method call on an undefined value raises in the engine: undefined comes back.
        const JSCScriptValue missing = context.global("noSuchGlobal");
        QVERIFY(missing.isUndefined());
        const JSCScriptValue result = missing.invokeMethod("anything");
        QVERIFY(result.isUndefined());
        QCOMPARE(*token, 1);
        // An absent receiver is not called at all.
        QVERIFY(!JSCScriptValue().invokeMethod("anything").isPresent());
        QVERIFY(!JSCScriptValue().property("x").isPresent());
        QVERIFY(!JSCScriptValue().toText());
        // The three calls on absent values must not have reached the handler, so the count stays
        // at the one exception raised above.
        QCOMPARE(*token, 1);
    }
    QCOMPARE(token.use_count(), 1);
}

void TestSyntaxHighlightEngine::textsKeepEveryCharacter() {
    JSCScriptContext context({});
    // Ten UTF-16 units in all: the letter, the null character, one unit for the two-byte sequence,
    // a surrogate pair for the four-byte one, carriage return, line feed and three markup
    // characters, 1 + 1 + 1 + 2 + 2 + 3. A conversion that stopped at the null character would
    // give a length of 1.
    const QString text = QStringLiteral("a") + QChar(0) +
                         QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80") + QStringLiteral("\r\n<&>");
    context.setGlobal("t", context.string(text));
    QCOMPARE(context.evaluate("t.length").toText(), std::optional<QString>(QStringLiteral("10")));
    QCOMPARE(context.global("t").toText(), std::optional<QString>(text));
    QCOMPARE(context.evaluate("t.charCodeAt(1)").toText(), std::optional<QString>("0"));
    // The same check in the other direction, for a string that the engine makes: the text must not
    // end at its embedded null character.
    QCOMPARE(context.evaluate("'x' + String.fromCharCode(0) + 'y'").toText()->size(), 3);
    QVERIFY(context.global("t").isString());
    QVERIFY(!context.evaluate("1").isString());
    QCOMPARE(context.boolean(true).toText(), std::optional<QString>("true"));
    // A value whose conversion raises gives no text.
    QVERIFY(!context.evaluate("({toString() { throw 1; }})").toText());
}

void TestSyntaxHighlightEngine::listsOfValues() {
    JSCScriptContext context({});
    const auto list = context.evaluate("['a', 2, null]").toList();
    QVERIFY(list);
    QCOMPARE(list->size(), 3u);
    QVERIFY((*list)[0].isString());
    QCOMPARE((*list)[1].toText(), std::optional<QString>("2"));
    QVERIFY(!(*list)[2].isString());
    // An empty array gives a list without elements, not the missing list that the next three
    // checks expect for an array-like object, a string and an absent value.
    QCOMPARE(context.evaluate("[]").toList()->size(), 0u);
    QVERIFY(!context.evaluate("({length: 2})").toList());
    QVERIFY(!context.evaluate("'ab'").toList());
    QVERIFY(!JSCScriptValue().toList());
    // join uses its first argument only, so this also checks the order in which arguments are
    // passed: the other way round, the result would be "xfalsey".
    const std::array arguments{context.string(QStringLiteral("-")), context.boolean(false)};
    QCOMPARE(context.evaluate("['x', 'y']").invokeMethod("join", arguments).toText(),
             std::optional<QString>("x-y"));
}

void TestSyntaxHighlightEngine::wrappersReleaseEveryReference() {
    const Counts before = liveObjects();
    {
        QStringList seen;
        JSCScriptContext context([&seen](const QString& e) { seen << e; });
        JSCScriptValue kept = context.evaluate("({ f(a) { return [a, a + 1]; } })");
        // Repeating the calls makes a reference lost per call add up. Each round covers a passed
        // argument, a returned array with its elements, a call that raises and a property that is
        // read and dropped.
        for (int i = 0; i < 50; ++i) {
            const std::array arguments{context.string(QString::number(i))};
            const auto list = kept.invokeMethod("f", arguments).toList();
            QVERIFY(list && list->size() == 2);
            QVERIFY(kept.invokeMethod("missing").isUndefined());
            QVERIFY(kept.property("f").isPresent());
        }
        // Calling the missing method raises once in each round, and nothing else in the loop may
        // raise.
        QCOMPARE(seen.size(), 50);
        // The object in kept is still alive here, so the comparison after the block cannot pass
        // merely because nothing was counted.
        QVERIFY(liveObjects().values > before.values);
    }
    QCOMPARE(describe(liveObjects()), describe(before));
}

void TestSyntaxHighlightEngine::enginesReleaseEverything() {
    ScopedLogCapture capture;
    const Counts before = liveObjects();
    for (int i = 0; i < 12; ++i) {
        SyntaxHighlight engine;
        // The number of languages that the engine is expected to offer; the worker test expects
        // the same 37, so the two change together.
        QCOMPARE(engine.languages().size(), 37);
        QVERIFY(engine
                    .highlightRanges(QString::fromLatin1(sampleScript), QStringLiteral("bash"),
                                     ThemeAttributes())
                    .size() > 3);
        QVERIFY(
            engine.highlightRanges(QStringLiteral("x"), QStringLiteral("nope"), ThemeAttributes())
                .isEmpty());
        // Counted while the engine is alive: it holds exactly one context, and those of the
        // earlier rounds are gone.
        QCOMPARE(liveObjects().contexts, before.contexts + 1);
    }
    QCOMPARE(describe(liveObjects()), describe(before));
    // One message per engine, from its request for the unknown language; the successful request
    // logs nothing.
    QCOMPARE(capture->messages(QStringLiteral("debug")).size(), 12);
}

void TestSyntaxHighlightEngine::enginesOnWorkerThreads() {
    // The repetition gives each worker more to do, so that their calls are more likely to overlap.
    const QString code = QString::fromLatin1(sampleScript).repeated(20);
    ThemeAttributes theme;
    theme.fontSize = 12.0;
    QList<HighlightRange> reference;
    {
        SyntaxHighlight engine;
        reference = engine.highlightRanges(code, QStringLiteral("bash"), theme);
    }
    QVERIFY(reference.size() > 20);
    // Taken after the reference engine has gone out of scope, so its objects do not enter the
    // comparison at the end.
    const Counts before = liveObjects();
    ScopedLogCapture capture;

    // Each worker makes its own engine, uses it at the same time as the others and ends it; it
    // notes every comparison that fails, and with what. Each compares with a reference of its
    // own: comparing formats caches their hash in data that copies share, so threads comparing
    // one shared list at once corrupt that cache (and then every worker fails).
    constexpr int workers = 3;
    std::vector<QList<HighlightRange>> references;
    for (int w = 0; w < workers; ++w) {
        references.push_back(unshared(reference));
    }
    // A starting gate: each worker builds its engine, adds one and waits until all three have done
    // so, which makes the highlighting overlap. A worker that left before adding one would keep
    // the others waiting forever.
    std::atomic<int> ready{0};
    // Sized before the threads start and not resized afterwards. Each worker writes only to the
    // element of its own index, so no lock is needed.
    std::vector<QStringList> failures(workers);
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        // w is captured by value because the loop goes on changing it. Everything else is captured
        // by reference, so this function must not return before the threads are joined; failures
        // are collected as texts, and the QtTest checks follow the join.
        threads.emplace_back([&, w] {
            SyntaxHighlight engine;
            ++ready;
            while (ready < workers) {
                std::this_thread::yield();
            }
            QStringList& failed = failures[static_cast<std::size_t>(w)];
            const QList<HighlightRange>& expected = references[static_cast<std::size_t>(w)];
            const qsizetype languages = engine.languages().size();
            if (languages != 37) {
                failed << QStringLiteral("%1 languages instead of 37").arg(languages);
            }
            // Exceptions are handled and logged on the worker's own thread.
            const qsizetype unknown =
                engine.highlightRanges(code, QStringLiteral("nope"), theme).size();
            if (unknown != 0) {
                failed << QStringLiteral("%1 ranges for an unknown language").arg(unknown);
            }
            // Several passes with one engine show that neither the earlier exception nor a
            // previous run changes what it returns.
            for (int pass = 0; pass < 5; ++pass) {
                const QList<HighlightRange> ranges =
                    engine.highlightRanges(code, QStringLiteral("bash"), theme);
                if (ranges != expected) {
                    failed << QStringLiteral("pass %1: %2")
                                  .arg(pass)
                                  .arg(firstDifference(ranges, expected));
                }
            }
        });
    }
    // Joining comes before anything is read: it makes the workers' lists visible to this thread
    // and ensures that their engines are destroyed before the objects are counted.
    for (auto& thread : threads) {
        thread.join();
    }
    QStringList report;
    for (int w = 0; w < workers; ++w) {
        for (const QString& failure : failures[static_cast<std::size_t>(w)]) {
            report << QStringLiteral("worker %1, %2").arg(w).arg(failure);
        }
    }
    QVERIFY2(report.isEmpty(), qPrintable(report.join(QLatin1Char('\n'))));
    // One identical message per worker, so the order in which the threads logged them does not
    // matter.
    QCOMPARE(capture->messages(QStringLiteral("debug")),
             QStringList(workers,
                         QStringLiteral("jsContext exception: Error: Unknown language: \"nope\"")));
    QCOMPARE(describe(liveObjects()), describe(before));
}

// The macro defines main(). The moc output is included below it because the class with Q_OBJECT is
// declared in a source file, not in a header.
QTEST_MAIN(TestSyntaxHighlightEngine)
#include "tst_syntaxhighlight_engine.moc"

void TestSyntaxHighlightEngine::rangesAreThoseOfTheHTML_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("ignoreIllegals");
    // Used by two rows, once with the language named and once with automatic detection.
    const QString shell =
        QStringLiteral("#!/bin/bash\n# a comment & <more>\ncat <<EOF > \"$out\"\nline $x 'q'\nEOF\n"
                       "if [ -f \"$f\" ]; then echo \"a $((1 + 2)) b\"; fi\nf() { local y=$1; }\n");
    QTest::newRow("shell") << "bash" << shell << false;
    QTest::newRow("python")
        << "python"
        << QStringLiteral("@decorator\nclass A(B):\n    \"\"\"Doc\n    more\"\"\"\n"
                          "    def f(self, x=1):\n        return f\"{x!r} \\n\" + 'y'  # c\n")
        << false;
    QTest::newRow("javascript, markup inside")
        << "javascript"
        << QStringLiteral("const a = <div class=\"x\">{b}</div>;\nconst t = html`<p title=\"y\">"
                          "${z}</p>`;\nlet s = `multi\nline ${1 + 2}`; // done\n/re+/g.test(s);\n")
        << false;
    QTest::newRow("markup with script and style")
        << "xml"
        << QStringLiteral("<!DOCTYPE html>\n<html><head><style>p { color: red; }</style>\n"
                          "<script>var x = 1 < 2 && \"&amp;\";</script></head>\n"
                          "<body a='1'>text &lt; &#x27;</body></html>\n")
        << false;
    QTest::newRow("markdown") << "markdown"
                              << QStringLiteral(
                                     "# Title\n\n*em* **strong** `code`\n\n```bash\necho hi\n```\n"
                                     "- item [link](http://x)\n")
                              << false;
    QTest::newRow("css") << "css" << QStringLiteral("a:hover > b { margin: 0 1px !important; }\n")
                         << false;
    // An empty language makes the reference call highlightAuto, and the engine has to choose the
    // same way when given the same empty string.
    QTest::newRow("automatic detection") << QString() << shell << false;
    // Characters beyond the basic plane take two UTF-16 units each, so offsets counted in code
    // points would fall short for every span after the first of them.
    QTest::newRow("outside the basic plane")
        << "bash" << QStringLiteral("echo \"\U0001D11E \u00e9\" # \U0001F600\n") << false;
    // This row and the next share their code and differ only in the flag, so both settings of
    // ignoreIllegals are compared on the same input.
    QTest::newRow("an illegal construct")
        << "javascript" << QStringLiteral("let a = 1;\n#1\n") << false;
    QTest::newRow("an illegal construct ignored")
        << "javascript" << QStringLiteral("let a = 1;\n#1\n") << true;
    QTest::newRow("empty") << "bash" << QString() << false;
}

void TestSyntaxHighlightEngine::rangesAreThoseOfTheHTML() {
    // The bridge reads the spans off highlight.js's token tree; they must be those its HTML shows.
    QFETCH(QString, language);
    QFETCH(QString, code);
    QFETCH(bool, ignoreIllegals);
    const ThemeAttributes theme =
        BuiltInThemes::theme(QStringLiteral("solarized-dark")).value_or(ThemeAttributes());
    // The reference runs in a separate context with no handler. If the bundle or the call fails
    // there, it shows as an empty expected list, which the check below rejects.
    JSCScriptContext context({});
    // Has to come before the bundle, so that console calls made by it find functions that do
    // nothing.
    context.evaluate("globalThis.console = { log() {}, warn() {}, error() {} };");
    context.evaluate(HighlightScripts::bundle());
    const QList<HighlightRange> expected =
        rangesOfTheHTML(context, code, language, ignoreIllegals, theme);
    QVERIFY(!expected.isEmpty());
    // Guards against a comparison that passes because neither side found any spans. Rows for
    // illegal constructs and empty code may have few or none; the former are recognized by the
    // start of their tag, so renaming those rows affects this check.
    if (!QByteArray(QTest::currentDataTag()).startsWith("an illegal construct") &&
        !code.isEmpty()) {
        QVERIFY(expected.size() > 3); // spans to compare
    }
    SyntaxHighlight engine;
    // Must precede the highlighting call, so that the engine works with the same setting as the
    // reference.
    engine.setIgnoreIllegals(ignoreIllegals);
    const QList<HighlightRange> got = engine.highlightRanges(code, language, theme);
    QVERIFY2(got == expected, qPrintable(firstDifference(got, expected)));
}
