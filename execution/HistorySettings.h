#pragma once

#include "RunHistoryStore.h"

// The history's limits from the preferences (PreferenceKeys: the runs per script, all records
// and the output kept whole per run, both in MiB). A value that is not a positive number reads as
// the default.
class HistorySettings {
public:
    HistorySettings() = delete;

    static RunHistoryStore::Limits limits();
};
