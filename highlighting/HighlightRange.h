#pragma once

#include <QString>
#include <QTextCharFormat>
#include <QtGlobal>

// One range of a highlighted text with the text attributes to give it: the font, and a
// foreground colour only when the theme gives the range's classes one.
struct HighlightRange {
    // Location and length in UTF-16 code units of the highlighted text; never negative.
    struct Range {
        qint64 location = 0;
        qint64 length = 0;
        bool operator==(const Range&) const = default;
    };

    Range range;
    QTextCharFormat attributes;

    bool operator==(const HighlightRange&) const = default;

    // "<HighlightRange: range: {0, 7}, attributes:{font = "..."; color = #RRGGBB;}>"
    QString description() const;
};
