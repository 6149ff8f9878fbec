/*
 * Reads the run history's limits from the user defaults and converts them to bytes where needed.
 */
#include "HistorySettings.h"

#include "UserDefaults.h"

namespace {

qint64 positive(const char* key, qint64 fallback) {
    bool ok = false;
    const qint64 value = UserDefaults::standard().value(QString::fromLatin1(key)).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

RunHistoryStore::Limits HistorySettings::limits() {
    RunHistoryStore::Limits limits;
    // Capped while still 64 bits wide, so that the cast to int cannot overflow.
    limits.runsPerScript =
        static_cast<int>(std::min<qint64>(positive("HistoryRunsPerScript", 100), 1000000));
    // 500 gives 500,000,000 bytes.
    limits.totalBytes = positive("HistoryMaximumMegabytes", 500) * 1000 * 1000;
    // 10 gives 10,485,760 bytes.
    limits.outputPerRun = positive("HistoryOutputMegabytesPerRun", 10) << 20;
    return limits;
}
