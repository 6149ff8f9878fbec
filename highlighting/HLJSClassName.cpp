/*
 * Maps the class name enumeration to highlight.js texts and back. Both directions read one array,
 * so they cannot disagree.
 */
#include "HLJSClassName.h"

#include <QHash>
#include <array>

namespace {

// The enumerator's value is the index here, so the order must match the enumeration exactly. A new
// name needs an entry in both places and a higher count; a missing entry at the end would leave a
// null pointer.
constexpr std::array<const char16_t*, hljsClassNameCount> classNameTexts = {
    u"hljs",
    u"hljs-comment",
    u"hljs-quote",
    u"hljs-variable",
    u"hljs-template-variable",
    u"hljs-tag",
    u"hljs-name",
    u"hljs-selector-id",
    u"hljs-selector-class",
    u"hljs-regexp",
    u"hljs-deletion",
    u"hljs-number",
    u"hljs-built_in",
    u"hljs-literal",
    u"hljs-type",
    u"hljs-params",
    u"hljs-meta",
    u"hljs-link",
    u"hljs-attribute",
    u"hljs-string",
    u"hljs-symbol",
    u"hljs-bullet",
    u"hljs-addition",
    u"hljs-title",
    u"hljs-section",
    u"hljs-keyword",
    u"hljs-selector-tag",
    u"hljs-emphasis",
    u"hljs-strong",
};

} // namespace

QString hljsClassNameText(HLJSClassName name) {
    return QString::fromUtf16(classNameTexts[static_cast<std::size_t>(name)]);
}

// The reverse table is filled from the array on the first call and only read afterwards.
std::optional<HLJSClassName> hljsClassNameFromText(const QString& text) {
    static const QHash<QString, HLJSClassName> byText = [] {
        QHash<QString, HLJSClassName> result;
        for (int i = 0; i < hljsClassNameCount; ++i) {
            result.insert(QString::fromUtf16(classNameTexts[static_cast<std::size_t>(i)]),
                          static_cast<HLJSClassName>(i));
        }
        return result;
    }();
    const auto found = byText.constFind(text);
    if (found == byText.constEnd()) {
        return std::nullopt;
    }
    return found.value();
}
