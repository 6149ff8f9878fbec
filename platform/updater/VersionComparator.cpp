#include "VersionComparator.h"

#include <QList>
#include <algorithm>

namespace {

enum class Kind { number, text, separator };

struct Part {
    Kind kind;
    QString value;
};

Kind kindOf(QChar c) {
    if (c.isDigit()) {
        return Kind::number;
    }
    if (c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_') ||
        c == QLatin1Char('+') || c.isSpace()) {
        return Kind::separator;
    }
    return Kind::text;
}

// Runs of digits, of other characters and of separators ("1..0" has one separator).
QList<Part> split(const QString& version) {
    QList<Part> parts;
    for (QChar c : version) {
        const Kind kind = kindOf(c);
        if (!parts.isEmpty() && parts.last().kind == kind) {
            parts.last().value += c;
        } else {
            parts.append({kind, QString(c)});
        }
    }
    return parts;
}

// A number's digits without leading zeros; empty for zero.
QString significantDigits(const QString& digits) {
    qsizetype start = 0;
    while (start < digits.size() && digits.at(start) == QLatin1Char('0')) {
        ++start;
    }
    return digits.mid(start);
}

// Parts are compared in one order, so that comparing versions is an order too: any text (a
// pre-release) is older than any number; a separator and the end of a version count as the
// number zero, which makes "1.0.0" equal to "1.0" and "1", and "1.0.1" newer.
int compareParts(const Part* a, const Part* b) {
    const bool aText = a && a->kind == Kind::text;
    const bool bText = b && b->kind == Kind::text;
    if (aText != bText) {
        return aText ? -1 : 1;
    }
    if (aText) {
        const int c = a->value.compare(b->value);
        return (c > 0) - (c < 0);
    }
    const QString x = a && a->kind == Kind::number ? significantDigits(a->value) : QString();
    const QString y = b && b->kind == Kind::number ? significantDigits(b->value) : QString();
    if (x.size() != y.size()) {
        return x.size() < y.size() ? -1 : 1;
    }
    const int c = x.compare(y);
    return (c > 0) - (c < 0);
}

} // namespace

int VersionComparator::compare(const QString& a, const QString& b) {
    const QList<Part> left = split(a.trimmed());
    const QList<Part> right = split(b.trimmed());
    const qsizetype length = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        const Part* l = i < left.size() ? &left.at(i) : nullptr;
        const Part* r = i < right.size() ? &right.at(i) : nullptr;
        if (const int c = compareParts(l, r)) {
            return c;
        }
    }
    return 0;
}
