#pragma once

#include <QByteArray>

// libplist reads nested arrays and dictionaries by recursion: a property list nested a few
// hundred thousand levels deep overflows the stack; and it asserts (aborting the program) that a
// dictionary's key holds no zero byte. This pre-scan measures the nesting of an XML or binary
// property list and looks at its keys, without building anything, before libplist is handed
// the data.
class PlistNesting {
public:
    PlistNesting() = delete;

    static constexpr int maximumDepth = 64;
    static constexpr qsizetype maximumSize = 1024 * 1024;

    enum class Verdict {
        readable,
        // Arrays and dictionaries (sets, in binary lists) nest deeper than the limit, or a binary
        // list's structure cannot be followed (references out of range, a cycle).
        tooDeep,
        // A dictionary key holds a zero byte (in XML: a raw one or a character reference to it).
        zeroInKey,
    };

    static Verdict scan(const QByteArray& data, int limit = maximumDepth);
    static bool withinDepth(const QByteArray& data, int limit = maximumDepth) {
        return scan(data, limit) == Verdict::readable;
    }

private:
    static Verdict xmlScan(const QByteArray& data, int limit);
    static Verdict binaryScan(const QByteArray& data, int limit);
};
