/*
 * Prints a highlighted range and those of its attributes that are set, as one line of text.
 */
#include "HighlightRange.h"

#include <QBrush>
#include <QColor>
#include <QFont>

QString HighlightRange::description() const {
    QString attributesText = QStringLiteral("{");
    // Either property is enough to print the font; the one that is not set then shows the value
    // QFont falls back to.
    if (attributes.hasProperty(QTextFormat::FontFamilies) ||
        attributes.hasProperty(QTextFormat::FontPointSize)) {
        const QFont font = attributes.font();
        QString traits;
        if (font.bold()) {
            traits += QStringLiteral(" bold");
        }
        if (font.italic()) {
            traits += QStringLiteral(" italic");
        }
        // Each trait brings its own leading space, so a plain font ends right after "pt".
        attributesText += QStringLiteral("font = \"%1 %2pt%3\"; ")
                              .arg(font.family())
                              .arg(font.pointSizeF())
                              .arg(traits);
    }
    if (attributes.hasProperty(QTextFormat::ForegroundBrush)) {
        attributesText += QStringLiteral("color = %1; ")
                              .arg(attributes.foreground().color().name(QColor::HexRgb).toUpper());
    }
    // Drops the space after the last attribute; without attributes the result is "{}".
    if (attributesText.endsWith(QLatin1Char(' '))) {
        attributesText.chop(1);
    }
    attributesText += QLatin1Char('}');
    return QStringLiteral("<HighlightRange: range: {%1, %2}, attributes:%3>")
        .arg(range.location)
        .arg(range.length)
        .arg(attributesText);
}
