#pragma once

#include <QString>

class RunningScript;

// How long a run took, as a row or a heading tells it: "0 s", "2 s", "1 min 4 s", "2 h 5 min".
class RunDuration {
public:
    RunDuration() = delete;

    static QString text(qint64 milliseconds);
    // From the start to the end; empty while the run goes on.
    static QString of(const RunningScript& running);
    // The start as a row shows it: "17:52:19", in local time.
    static QString startTime(const RunningScript& running);
};
