#pragma once

#include <QByteArray>

// libplist reads nested arrays and dictionaries by recursion: a property list nested a few
// hundred thousand levels deep overflows the stack. This pre-scan measures the nesting of an XML
// or binary property list, without building anything, before libplist is handed the data.
class PlistNesting {
public:
    PlistNesting() = delete;

    static constexpr int maximumDepth = 64;
    static constexpr qsizetype maximumSize = 1024 * 1024;

    // Whether the data nests arrays and dictionaries (sets, in binary lists) no deeper than
    // `limit` levels. A binary list whose structure cannot be followed (references out of range,
    // a cycle) does not pass either.
    static bool withinDepth(const QByteArray& data, int limit = maximumDepth);

private:
    static bool xmlWithinDepth(const QByteArray& data, int limit);
    static bool binaryWithinDepth(const QByteArray& data, int limit);
};
