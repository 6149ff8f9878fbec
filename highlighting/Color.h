#pragma once

#include <QColor>
#include <QString>

// An RGB colour with components between 0 and 1.
class Color {
public:
    Color() = default;
    Color(double red, double green, double blue, double alpha = 1.0);

    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;

    QColor toQColor() const;
    // "#RRGGBB" in upper case (alpha is not written).
    QString hexText() const;

    bool operator==(const Color&) const = default;
};

// Colour text to colour: trimmed, upper-cased, an optional "#" removed; anything that is not six
// characters long then is the grey 0.3; otherwise the leading hexadecimal number (an optional
// "0X" skipped, 0 when there is no digit) gives red, green and blue. Never fails.
Color hexColor(const QString& text);
