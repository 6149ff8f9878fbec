// libFuzzer target: reading an update feed and choosing the update it offers. Every item read
// has a version; the chosen update is one of them, newer than the running version, and no item
// is newer than it.
#include "Appcast.h"
#include "FuzzSupport.h"
#include "VersionComparator.h"

#include <cstddef>
#include <cstdint>

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const auto items = Appcast::parse(input, &error);
    if (!items) {
        require(!error.isEmpty());
        return 0;
    }
    require(!items->isEmpty());
    for (const AppcastItem& item : *items) {
        require(!item.version.isEmpty());
        const QUrl page = item.downloadPage();
        require(page.isEmpty() || page.scheme() == QLatin1String("https") ||
                page.scheme() == QLatin1String("http"));
    }
    for (const QString& running :
         {QStringLiteral("0"), QStringLiteral("1.2.3"), items->first().version}) {
        const auto best = Appcast::bestUpdate(*items, running);
        if (!best) {
            for (const AppcastItem& item : *items) {
                require(VersionComparator::compare(item.version, running) <= 0);
            }
            continue;
        }
        require(VersionComparator::compare(best->version, running) > 0);
        for (const AppcastItem& item : *items) {
            require(VersionComparator::compare(item.version, best->version) <= 0);
        }
    }
    return 0;
}
