#include "SyntaxHighlight.h"

#include "AppLogger.h"
#include "HighlightedHTMLParser.h"
#include "JSCScriptContext.h"
#include "JSCScriptValue.h"
#include "hljs/HighlightScripts.h"

#include <QFontDatabase>
#include <QHash>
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

QList<HighlightRange> SyntaxHighlight::highlightRanges(const QString& code, const QString& language,
                                                       const ThemeAttributes& theme) {
    if (!engine->hljs.isPresent()) {
        return {};
    }
    QString buffer;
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
    const auto html = result.property("value").toText();
    if (!html) {
        return {};
    }
    const std::unique_ptr<ClassRangeNode> root = parseHighlightedHTML(*html, buffer);
    if (!root) {
        return {};
    }

    QList<HighlightRange> ranges;
    ranges.append({{0, code.size()}, defaultTextAttributes(theme)});

    // A pass has few distinct class lists and many spans: each list is resolved once per pass.
    QHash<QString, QTextCharFormat> formats;
    std::vector<const ClassRangeNode*> queue;
    queue.reserve(root->children.size());
    for (const auto& child : root->children) {
        queue.push_back(child.get());
    }
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const ClassRangeNode* node = queue[next];
        for (const auto& child : node->children) {
            queue.push_back(child.get());
        }
        auto format = formats.constFind(node->classes);
        if (format == formats.constEnd()) {
            // Split at every single blank: consecutive blanks give empty names, which match
            // nothing.
            const QStringList classes = node->classes.split(QLatin1Char(' '));
            format = formats.insert(node->classes,
                                    classTextAttributes(theme.attributeForClasses(classes), theme));
        }
        ranges.append({{node->range.location, node->range.length}, *format});
    }
    return ranges;
}

namespace {

std::optional<qsizetype> integerProperty(const JSCScriptValue& object, const char* name) {
    const auto text = object.property(name).toText();
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = text->toLongLong(&ok);
    return ok && value >= 0 ? std::optional<qsizetype>(qsizetype(value)) : std::nullopt;
}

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
    if (!engine->hljs.isPresent() || language.isEmpty() || request.from < 0 ||
        request.from > code.size()) {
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
    const auto html = result.property("value").toText();
    if (!html) {
        return segment;
    }
    QString buffer;
    const std::unique_ptr<ClassRangeNode> root = parseHighlightedHTML(*html, buffer);
    if (!root || QStringView(code).mid(request.from, segment.end - request.from) != buffer) {
        return segment;
    }
    QHash<QString, QTextCharFormat> formats;
    std::vector<const ClassRangeNode*> stack;
    for (auto child = root->children.rbegin(); child != root->children.rend(); ++child) {
        stack.push_back(child->get());
    }
    while (!stack.empty()) {
        const ClassRangeNode* node = stack.back();
        stack.pop_back();
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
            stack.push_back(child->get());
        }
        auto format = formats.constFind(node->classes);
        if (format == formats.constEnd()) {
            const QStringList classes = node->classes.split(QLatin1Char(' '));
            format = formats.insert(node->classes,
                                    classTextAttributes(theme.attributeForClasses(classes), theme));
        }
        segment.ranges.append({{request.from + node->range.location, node->range.length}, *format});
    }
    segment.outcome = SegmentResult::Outcome::Finished;
    return segment;
}
