#pragma once

#include "BuiltInThemes.h"
#include "SyntaxHighlight.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextLayout>
#include <vector>

// What a text should look like: the engine's ranges applied in order, each replacing the
// format of its range, so the last range that covers a position gives its format; a range
// without a colour keeps the colour that the position had.
inline std::vector<QTextCharFormat> expectedFormats(const QString& text, const QString& language,
                                                    const QString& themeName) {
    ThemeAttributes theme = BuiltInThemes::theme(themeName).value_or(ThemeAttributes());
    theme.fontName = QStringLiteral("Monaco");
    SyntaxHighlight engine;
    std::vector<QTextCharFormat> formats(static_cast<std::size_t>(text.size()));
    for (const auto& range : engine.highlightRanges(text, language, theme)) {
        const bool coloured = range.attributes.hasProperty(QTextFormat::ForegroundBrush);
        for (qint64 i = range.range.location; i < range.range.location + range.range.length; ++i) {
            QTextCharFormat& format = formats[static_cast<std::size_t>(i)];
            const QTextCharFormat under = format;
            format = range.attributes;
            if (!coloured && under.hasProperty(QTextFormat::ForegroundBrush)) {
                format.setForeground(under.foreground());
            }
        }
    }
    return formats;
}

// The format that the editor draws at a position (its block's additional formats).
inline QTextCharFormat shownFormat(const QPlainTextEdit& editor, int position) {
    const QTextBlock block = editor.document()->findBlock(position);
    const int offset = position - block.position();
    QTextCharFormat format;
    for (const auto& range : block.layout()->formats()) {
        if (offset >= range.start && offset < range.start + range.length) {
            format = range.format;
        }
    }
    return format;
}

// The colour a format draws (invalid without one) and its font's traits.
struct Look {
    QColor color;
    bool bold = false;
    bool italic = false;
    bool operator==(const Look&) const = default;
};

inline Look lookOf(const QTextCharFormat& format) {
    Look look;
    if (format.hasProperty(QTextFormat::ForegroundBrush)) {
        look.color = format.foreground().color();
    }
    look.bold = format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() >= QFont::Bold;
    look.italic = format.fontItalic();
    return look;
}

inline char* toString(const Look& look) {
    return qstrdup(QStringLiteral("%1%2%3")
                       .arg(look.color.isValid() ? look.color.name() : QStringLiteral("none"),
                            look.bold ? QStringLiteral(" bold") : QString(),
                            look.italic ? QStringLiteral(" italic") : QString())
                       .toUtf8()
                       .constData());
}

// The first position whose shown look differs from the expected one, or -1.
inline int firstMismatch(const QPlainTextEdit& editor, const QString& language,
                         const QString& themeName) {
    const QString text = editor.toPlainText();
    const auto expected = expectedFormats(text, language, themeName);
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n')) {
            continue;
        }
        if (!(lookOf(shownFormat(editor, i)) == lookOf(expected[static_cast<std::size_t>(i)]))) {
            return i;
        }
    }
    return -1;
}
