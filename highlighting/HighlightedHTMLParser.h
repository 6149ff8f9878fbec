#pragma once

#include "ClassRangeNode.h"

#include <QHash>
#include <QString>
#include <memory>

// Parses the HTML that highlight.js answers (text runs, <span class="...">, </span>).
// Appends the decoded text to `buffer` and answers the root of the span tree, or null when the
// HTML is malformed (the buffer may then hold part of the text). Runs in time linear in `html`.
std::unique_ptr<ClassRangeNode> parseHighlightedHTML(const QString& html, QString& buffer);

// Replaces every decodable character reference ("&name;", "&#digits;", "&#xhex;") by its
// character. Unknown names and unusable numbers stay as they are; the result is not rescanned.
QString decodeHTMLEntities(const QString& text);

// The 253 named references ("&amp;" with its "&" and ";") and their code points: those of
// HTML 4.01 plus "&apos;". Built once and shared.
const QHash<QString, char32_t>& namedCharacterReferences();
