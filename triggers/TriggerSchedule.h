#pragma once

#include "Trigger.h"

#include <QDateTime>
#include <QTimeZone>

// When a timed trigger is due next, from the wall clock in a time zone (the local one in the
// application), so that a change of the clock or a suspend does not shift a daily time.
class TriggerSchedule {
public:
    TriggerSchedule() = delete;

    // The first time strictly after `after` for a daily trigger; for "every", `after` plus the
    // interval (`after` being its last run, or when counting began), or the next point of its
    // grid. Invalid for other kinds.
    // A daily time that a daylight-saving change skips runs that day, shifted by the gap (02:30
    // becomes 03:30); one that happens twice runs at the first.
    static QDateTime next(const Trigger& trigger, const QDateTime& after, const QTimeZone& zone);

    // An "every" trigger that a systemd timer also runs counts on a fixed grid, so that systemd
    // can run it at fixed times (a timer counting from each run drifts by the time it takes to
    // start it): every N seconds since midnight UTC, N a whole part of a minute, of an hour or of
    // a day (2 s, 15 min, 6 h). The grid's step, or 0 when the trigger counts from its runs.
    static qint64 gridSeconds(const Trigger& trigger);

    // The instant at which the wall clock of `zone` shows `time` on `date`, as described above.
    static QDateTime at(const QDate& date, const QTime& time, const QTimeZone& zone);

    // "today 23:00", "tomorrow 07:30", "Fri 09:00", "12 Jan 09:00", as seen at `now`.
    static QString describeNext(const QDateTime& when, const QDateTime& now, const QTimeZone& zone);
};
