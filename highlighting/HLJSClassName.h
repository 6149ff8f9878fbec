#pragma once

#include <QString>
#include <optional>

// The highlight.js class names that a theme can style, in the order of the theme's fields.
enum class HLJSClassName {
    hljs,
    hljsComment,
    hljsQuote,
    hljsVariable,
    hljsTemplateVariable,
    hljsTag,
    hljsName,
    hljsSelectorId,
    hljsSelectorClass,
    hljsRegexp,
    hljsDeletion,
    hljsNumber,
    hljsBuiltIn,
    hljsLiteral,
    hljsType,
    hljsParams,
    hljsMeta,
    hljsLink,
    hljsAttribute,
    hljsString,
    hljsSymbol,
    hljsBullet,
    hljsAddition,
    hljsTitle,
    hljsSection,
    hljsKeyword,
    hljsSelectorTag,
    hljsEmphasis,
    hljsStrong,
};

inline constexpr int hljsClassNameCount = 29;

// The class name as highlight.js writes it, for example "hljs-built_in".
QString hljsClassNameText(HLJSClassName name);
// Exact, case-sensitive match against the 29 names; nothing for any other text.
std::optional<HLJSClassName> hljsClassNameFromText(const QString& text);
