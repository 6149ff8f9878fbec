#include "SyntaxHighlight.h"

#include "AppLogger.h"
#include "JSCScriptContext.h"
#include "JSCScriptValue.h"
#include "hljs/HighlightScripts.h"

#include <QFontDatabase>
#include <QStringList>
#include <array>
#include <vector>

namespace {

// highlight.js writes notices through console.log, console.warn and console.error (a deprecation
// notice on the first three-argument highlight call, a notice before an unknown language raises).
// They are of no use to the program; the exception that follows is logged by the handler.
constexpr std::string_view silentConsole =
    "globalThis.console = { log: function () {}, warn: function () {}, error: function () {} };";

} // namespace

#ifdef TARNWICK_JSC_UBSAN_SUPPRESSIONS
// Sanitizer builds only: every program that runs the engine needs the suppression in
// JSCSanitizer.supp. UBSAN_OPTIONS from the environment still apply on top of this.
extern "C" const char* __ubsan_default_options() {
    return "suppressions=" TARNWICK_JSC_UBSAN_SUPPRESSIONS;
}
#endif

// The context is held explicitly and released last: the two globals belong to it.
struct SyntaxHighlight::Engine {
    JSCScriptContext context{[](const QString& exceptionText) {
        AppLogger::debug(QStringLiteral("jsContext exception: ") + exceptionText);
    }};
    JSCScriptValue hljs;
    JSCScriptValue hljsHelper;
};

SyntaxHighlight::SyntaxHighlight() {
    loadEngine();
}

SyntaxHighlight::~SyntaxHighlight() = default;

void SyntaxHighlight::loadEngine() {
    engine = std::make_unique<Engine>();
    // Results are ignored: a script that fails leaves its global undefined, and every later call
    // on it then raises into the handler and answers the empty result.
    engine->context.evaluate(silentConsole, "console.js");
    engine->context.evaluate(HighlightScripts::bundle(), "highlight-bundle.js");
    engine->context.evaluate(HighlightScripts::helper(), "hljsHlp.js");
    engine->hljs = engine->context.global("hljs");
    engine->hljsHelper = engine->context.global("hljsHlp");
}

SyntaxHighlight::Language SyntaxHighlight::defaultLanguage() {
    return {QStringLiteral("plaintext"), QStringLiteral("Plain text")};
}

QFont SyntaxHighlight::defaultFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(13.0);
    return font;
}

static std::optional<QStringList> textList(const JSCScriptValue& value) {
    const auto elements = value.toList();
    if (!elements) {
        return std::nullopt;
    }
    QStringList texts;
    texts.reserve(qsizetype(elements->size()));
    for (const auto& element : *elements) {
        if (!element.isString()) {
            return std::nullopt;
        }
        auto text = element.toText();
        if (!text) {
            return std::nullopt;
        }
        texts.append(std::move(*text));
    }
    return texts;
}

QList<SyntaxHighlight::Language> SyntaxHighlight::languages() {
    if (!engine->hljs.isPresent()) {
        return {};
    }
    const JSCScriptValue identifiers = engine->hljs.invokeMethod("listLanguages");
    if (!identifiers.isPresent() || identifiers.isUndefined()) {
        return {};
    }
    if (!engine->hljsHelper.isPresent()) {
        return {};
    }
    const JSCScriptValue names = engine->hljsHelper.invokeMethod("availableLanguages");
    if (!names.isPresent() || names.isUndefined()) {
        return {};
    }
    const auto identifierTexts = textList(identifiers);
    const auto nameTexts = textList(names);
    if (!identifierTexts || !nameTexts || identifierTexts->size() != nameTexts->size() ||
        identifierTexts->isEmpty()) {
        return {};
    }
    QList<Language> result;
    result.reserve(identifierTexts->size());
    for (qsizetype i = 0; i < identifierTexts->size(); ++i) {
        result.append({identifierTexts->at(i), nameTexts->at(i)});
    }
    return result;
}

namespace {

// The spans of a result as the helper script reads them off highlight.js's token tree: each with
// its start, length, class attribute (an index into `classes`) and depth, parents before their
// children. `length` is the length of the text they cover, -1 for a result that failed (which
// has no spans).
struct Spans {
    QStringList classes;
    std::vector<qint32> data; // start, length, class, depth for each span
    qsizetype length = 0;
    static constexpr std::size_t fields = 4;
};

std::optional<qsizetype> integerProperty(const JSCScriptValue& object, const char* name) {
    const auto text = object.property(name).toText();
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = text->toLongLong(&ok);
    return ok && value >= -1 ? std::optional<qsizetype>(qsizetype(value)) : std::nullopt;
}

// Nothing when the answer is malformed: spans out of the text or of order, unknown classes.
std::optional<Spans> spansOf(const JSCScriptValue& helper, const JSCScriptValue& result) {
    const std::array arguments{result};
    const JSCScriptValue answer = helper.invokeMethod("spans", arguments);
    if (!answer.isPresent() || answer.isUndefined()) {
        return std::nullopt;
    }
    auto classes = textList(answer.property("classes"));
    auto data = answer.property("data").toInt32List();
    const auto length = integerProperty(answer, "length");
    if (!classes || !data || !length || data->size() % Spans::fields != 0) {
        return std::nullopt;
    }
    Spans spans{std::move(*classes), std::move(*data), *length};
    for (std::size_t i = 0; i < spans.data.size(); i += Spans::fields) {
        const qint32 start = spans.data[i];
        const qint32 spanLength = spans.data[i + 1];
        const qint32 index = spans.data[i + 2];
        if (start < 0 || spanLength < 0 || start + qsizetype(spanLength) > spans.length ||
            index < 0 || index >= spans.classes.size() || spans.data[i + 3] < 0) {
            return std::nullopt;
        }
    }
    return spans;
}

// The text attributes of each class attribute of `spans`.
QList<QTextCharFormat> formatsOf(const Spans& spans, const ThemeAttributes& theme) {
    QList<QTextCharFormat> formats;
    formats.reserve(spans.classes.size());
    for (const QString& classes : spans.classes) {
        // Split at every single blank: consecutive blanks give empty names, which match nothing.
        formats.append(
            classTextAttributes(theme.attributeForClasses(classes.split(QLatin1Char(' '))), theme));
    }
    return formats;
}

} // namespace

QList<HighlightRange> SyntaxHighlight::highlightRanges(const QString& code, const QString& language,
                                                       const ThemeAttributes& theme) {
    if (!engine->hljs.isPresent() || !engine->hljsHelper.isPresent()) {
        return {};
    }
    JSCScriptValue result;
    if (!language.isEmpty()) {
        const std::array arguments{engine->context.string(language), engine->context.string(code),
                                   engine->context.boolean(ignoreIllegalsFlag)};
        result = engine->hljs.invokeMethod("highlight", arguments);
    } else {
        const std::array arguments{engine->context.string(code)};
        result = engine->hljs.invokeMethod("highlightAuto", arguments);
    }
    if (!result.isPresent() || result.isUndefined()) {
        return {};
    }
    const std::optional<Spans> spans = spansOf(engine->hljsHelper, result);
    if (!spans || (spans->length >= 0 && spans->length != code.size())) {
        return {};
    }
    QList<HighlightRange> ranges;
    ranges.append({{0, code.size()}, defaultTextAttributes(theme)});
    // Breadth first: the spans of each depth in the order of the text.
    const std::size_t count = spans->data.size() / Spans::fields;
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return spans->data[a * Spans::fields + 3] < spans->data[b * Spans::fields + 3];
    });
    const QList<QTextCharFormat> formats = formatsOf(*spans, theme);
    ranges.reserve(qsizetype(count) + 1);
    for (const std::size_t i : order) {
        const qint32* span = &spans->data[i * Spans::fields];
        ranges.append({{span[0], span[1]}, formats[span[2]]});
    }
    return ranges;
}

namespace {

QString positionLiteral(qsizetype position, qsizetype length) {
    return position > length ? QStringLiteral("Infinity") : QString::number(position);
}

} // namespace

SyntaxHighlight::SegmentResult SyntaxHighlight::highlightSegment(const QString& code,
                                                                 const QString& language,
                                                                 const ThemeAttributes& theme,
                                                                 const SegmentRequest& request) {
    SegmentResult segment;
    segment.end = request.from;
    if (!engine->hljs.isPresent() || !engine->hljsHelper.isPresent() || language.isEmpty() ||
        request.from < 0 || request.from > code.size()) {
        return segment;
    }
    const qsizetype length = code.size();
    const QString options =
        QStringLiteral("({from:%1,until:%2,headUntil:%3,tailFrom:%4})")
            .arg(QString::number(request.from), positionLiteral(request.until, length),
                 positionLiteral(request.headUntil, length),
                 positionLiteral(request.tailFrom, length));
    const std::array arguments{engine->context.string(language), engine->context.string(code),
                               engine->context.boolean(ignoreIllegalsFlag),
                               engine->context.evaluate(options.toStdString())};
    const JSCScriptValue result = engine->hljs.invokeMethod("__highlightSegment", arguments);
    if (!result.isPresent() || result.isUndefined()) {
        return segment;
    }
    const auto end = integerProperty(result, "_end");
    const auto iterations = integerProperty(result, "_iterations");
    const auto checkpoints = result.property("_checkpoints").toText();
    if (!end || !iterations || !checkpoints || *end < request.from || *end > length) {
        return segment;
    }
    segment.end = *end;
    segment.iterations = *iterations;
    for (QStringView piece :
         QStringView(*checkpoints).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qlonglong position = piece.toLongLong(&ok);
        if (!ok || position < request.from || position > length ||
            (!segment.restingPositions.empty() && position <= segment.restingPositions.back())) {
            return segment;
        }
        segment.restingPositions.push_back(qsizetype(position));
    }
    if (result.property("illegal").toText() != QStringLiteral("false") ||
        !result.property("errorRaised").isUndefined()) {
        return segment; // the pass as a whole fails at an illegal construct or an error
    }
    const std::optional<Spans> spans = spansOf(engine->hljsHelper, result);
    if (!spans || spans->length != segment.end - request.from) {
        return segment;
    }
    const QList<QTextCharFormat> formats = formatsOf(*spans, theme);
    segment.ranges.reserve(qsizetype(spans->data.size() / Spans::fields));
    for (std::size_t i = 0; i < spans->data.size(); i += Spans::fields) {
        const qint32* span = &spans->data[i];
        segment.ranges.append({{request.from + span[0], span[1]}, formats[span[2]]});
    }
    segment.outcome = SegmentResult::Outcome::Finished;
    return segment;
}
