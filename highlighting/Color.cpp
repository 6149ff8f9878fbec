/*
 * Converts between colour components and text in both directions. Writing scales each component to
 * a byte, while reading cleans the text, checks its length and then splits one scanned number into
 * three bytes.
 */
#include "Color.h"

#include <QTextBoundaryFinder>

Color::Color(double red, double green, double blue, double alpha)
    : red(red), green(green), blue(blue), alpha(alpha) {}

QColor Color::toQColor() const {
    return QColor::fromRgbF(red, green, blue, alpha);
}

QString Color::hexText() const {
    // Rounds, then clamps, so components outside 0 to 1 still give two digits: 0.5 becomes 127.5,
    // then 128, written "80".
    const auto byte = [](double component) { return qBound(0, qRound(component * 255.0), 255); };
    return QStringLiteral("#%1%2%3")
        .arg(byte(red), 2, 16, QLatin1Char('0'))
        .arg(byte(green), 2, 16, QLatin1Char('0'))
        .arg(byte(blue), 2, 16, QLatin1Char('0'))
        .toUpper();
}

namespace {

// Length as a reader counts it: user-perceived characters, not code units.
qsizetype characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // At the end of the text the finder answers -1, which stops the loop; empty text counts 0.
    while (finder.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    return -1;
}

// A hexadecimal number from the start of `text`: leading white space skipped, an optional "0X"
// prefix skipped when a digit follows it, reading up to the first non-digit, 0 without digits.
quint64 scanHexadecimal(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) {
        ++i;
    }
    // The digit check keeps "0XZ" from losing its zero. "0XFF12" scans as FF12: red 0, green 255,
    // blue 18.
    if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'X' || text[i + 1] == u'x') &&
        hexDigit(text[i + 2]) >= 0) {
        i += 2;
    }
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) {
            break;
        }
        value = (value << 4) | static_cast<quint64>(digit);
    }
    return value;
}

} // namespace

Color hexColor(const QString& text) {
    QString hex = text.trimmed().toUpper();
    if (hex.startsWith(u'#')) {
        // Only one "#" goes: "##12345" still has six characters, scans to 0 and gives black.
        hex.remove(0, 1);
    }
    if (characterCount(hex) != 6) {
        return Color(0.3, 0.3, 0.3, 1.0);
    }
    // Scanning stops at the first bad character, so "12G456" gives 0x12, which lands in blue
    // alone.
    const quint64 value = scanHexadecimal(hex);
    return Color(static_cast<double>((value >> 16) & 0xFF) / 255.0,
                 static_cast<double>((value >> 8) & 0xFF) / 255.0,
                 static_cast<double>(value & 0xFF) / 255.0, 1.0);
}
