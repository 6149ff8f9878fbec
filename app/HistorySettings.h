#pragma once

#include "RunHistoryStore.h"

// The history's limits from the preferences: "HistoryRunsPerScript" (default 100),
// "HistoryMaximumMegabytes" (all records, default 500) and "HistoryOutputMegabytesPerRun"
// (output kept whole, default 10 MiB). A value that is not a positive number reads as the default.
class HistorySettings {
public:
    HistorySettings() = delete;

    static RunHistoryStore::Limits limits();
};
