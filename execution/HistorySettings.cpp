/*
 * Turns three stored preferences into the history's limits, with defaults for unusable values and
 * caps on large ones.
 */
#include "HistorySettings.h"

#include "PreferenceKeys.h"
#include "UserDefaults.h"

#include <algorithm>

namespace {

qint64 positive(const char* key, qint64 fallback) {
    bool ok = false;
    const qint64 value = UserDefaults::standard().value(QString::fromLatin1(key)).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

// A count beyond 2^40 MiB would overflow the shift; nobody has that much disk.
qint64 mebibytes(qint64 count) {
    // The largest result is 2^40 shifted by 20, so 2^60, which a qint64 holds; a count of 3 gives
    // 3145728.
    return std::min<qint64>(count, qint64(1) << 40) << 20;
}

} // namespace

RunHistoryStore::Limits HistorySettings::limits() {
    RunHistoryStore::Limits limits;
    using namespace PreferenceKeys;
    // Capped before the cast, so a huge stored value cannot wrap in an int.
    limits.runsPerScript = static_cast<int>(
        std::min<qint64>(positive(historyRunsPerScript, historyRunsPerScriptDefault), 1000000));
    limits.totalBytes =
        mebibytes(positive(historyMaximumMegabytes, historyMaximumMegabytesDefault));
    limits.outputPerRun =
        mebibytes(positive(historyOutputMegabytesPerRun, historyOutputMegabytesPerRunDefault));
    return limits;
}
