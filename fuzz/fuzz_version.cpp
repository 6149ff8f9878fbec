// libFuzzer target: comparing versions. The input is three version texts separated by newlines;
// the comparison must be an order: reflexive, antisymmetric and transitive.
#include "FuzzSupport.h"
#include "VersionComparator.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>

using fuzzsupport::require;

namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList parts = input.split(QLatin1Char('\n'));
    while (parts.size() < 3) {
        parts << QString();
    }
    const QString& a = parts.at(0);
    const QString& b = parts.at(1);
    const QString& c = parts.at(2);
    require(VersionComparator::compare(a, a) == 0);
    const int ab = sign(VersionComparator::compare(a, b));
    const int bc = sign(VersionComparator::compare(b, c));
    const int ac = sign(VersionComparator::compare(a, c));
    require(ab == -sign(VersionComparator::compare(b, a)));
    if (ab <= 0 && bc <= 0) {
        require(ac <= 0);
    }
    if (ab >= 0 && bc >= 0) {
        require(ac >= 0);
    }
    if (ab == 0) {
        require(ac == bc);
    }
    return 0;
}
