#include "VersionComparator.h"

#include <QStringList>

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

QList<Part> split(const QString& version) {
    QList<Part> parts;
    for (QChar c : version) {
        const Kind kind = kindOf(c);
        if (!parts.isEmpty() && parts.last().kind == kind && kind != Kind::separator) {
            parts.last().value += c;
        } else {
            parts.append({kind, QString(c)});
        }
    }
    return parts;
}

int compareNumbers(const QString& a, const QString& b) {
    // Numbers of any length: drop leading zeros, then the longer one is larger.
    QString x = a;
    QString y = b;
    while (x.size() > 1 && x.startsWith(QLatin1Char('0'))) {
        x.remove(0, 1);
    }
    while (y.size() > 1 && y.startsWith(QLatin1Char('0'))) {
        y.remove(0, 1);
    }
    if (x.size() != y.size()) {
        return x.size() < y.size() ? -1 : 1;
    }
    return x.compare(y);
}

} // namespace

int VersionComparator::compare(const QString& a, const QString& b) {
    const QList<Part> left = split(a.trimmed());
    const QList<Part> right = split(b.trimmed());
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const Part& l = left.at(i);
        const Part& r = right.at(i);
        if (l.kind == r.kind) {
            int c = 0;
            if (l.kind == Kind::number) {
                c = compareNumbers(l.value, r.value);
            } else if (l.kind == Kind::text) {
                c = l.value.compare(r.value);
            }
            if (c != 0) {
                return c < 0 ? -1 : 1;
            }
            continue;
        }
        // Different kinds: a number is newer than text ("1.0" > "1.0b"); a separator before
        // more parts beats text (a pre-release) and loses to a number.
        if (l.kind == Kind::number) {
            return 1;
        }
        if (r.kind == Kind::number) {
            return -1;
        }
        return l.kind == Kind::separator ? 1 : -1;
    }
    if (left.size() == right.size()) {
        return 0;
    }
    // The longer one decides by what its next part is: more numbers are newer ("1.0.1" >
    // "1.0"), a text suffix is a pre-release ("1.0b" < "1.0").
    const bool leftLonger = left.size() > right.size();
    const QList<Part>& longer = leftLonger ? left : right;
    qsizetype i = common;
    while (i < longer.size() && longer.at(i).kind == Kind::separator) {
        ++i;
    }
    int sign = 0;
    if (i == longer.size()) {
        sign = 0; // only trailing separators
    } else if (longer.at(i).kind == Kind::number) {
        // Trailing zeros do not make a newer version: "1.0.0" equals "1.0".
        bool allZero = true;
        for (qsizetype j = i; j < longer.size(); ++j) {
            const Part& p = longer.at(j);
            if (p.kind == Kind::text ||
                (p.kind == Kind::number && p.value.count(QLatin1Char('0')) != p.value.size())) {
                allZero = false;
                break;
            }
        }
        sign = allZero ? 0 : 1;
    } else {
        sign = -1;
    }
    return leftLonger ? sign : -sign;
}
