#pragma once

#include "RunHistoryStore.h"

#include <QByteArray>
#include <QString>

// Whether a history folder is settled: every record indexed once, every index line of this
// version naming a record, no orphan tail segment, both limits held; then recovering it would
// change nothing. Judged from the folder's names and a scan of the index's lines for the few
// fields that matter, without parsing them as JSON; anything unusual (a line of another shape
// or version, an escaped script id) answers "not settled", and the full recovery decides.
class SettledHistory {
public:
    SettledHistory() = delete;

    static bool check(const QString& folder, const QByteArray& index,
                      const RunHistoryStore::Limits& limits);
    // "0C0C0C0C-0000-4000-8000-000000000001": the form of a run id.
    static bool isRunId(QByteArrayView text);
};
