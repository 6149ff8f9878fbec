#pragma once

#include <QString>

// Compares version texts the way appcasts are compared: runs of digits numerically, other runs
// as text; text (a pre-release) is older than a number, and a separator or the end counts as
// zero: "1.10" > "1.9", "1.0" < "1.0.1", "2.0b1" < "2.0", "1.0.0" == "1".
class VersionComparator {
public:
    VersionComparator() = delete;
    // Negative, zero or positive as `a` is older than, the same as or newer than `b`.
    static int compare(const QString& a, const QString& b);
};
