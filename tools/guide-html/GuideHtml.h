#pragma once

#include <QString>

// The user guide's Markdown as one HTML page: GitHub's dialect (tables, code), every heading
// with the anchor that the guide's own links use (the usual renderers' rule), pictures left
// where the Markdown puts them (beside the page).
class GuideHtml {
public:
    GuideHtml() = delete;

    static QString fromMarkdown(const QString& markdown, const QString& title);
    // "Run options and parameters" -> "run-options-and-parameters".
    static QString anchorOf(const QString& heading);
};
