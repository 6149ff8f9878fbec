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
    // interval (`after` being its last run, or when counting began). Invalid for other kinds.
    // A daily time that a daylight-saving change skips runs that day, shifted by the gap (02:30
    // becomes 03:30); one that happens twice runs at the first.
    static QDateTime next(const Trigger& trigger, const QDateTime& after, const QTimeZone& zone);

    // The instant at which the wall clock of `zone` shows `time` on `date`, as described above.
    static QDateTime at(const QDate& date, const QTime& time, const QTimeZone& zone);

    // "today 23:00", "tomorrow 07:30", "Fri 09:00", "12 Jan 09:00", as seen at `now`.
    static QString describeNext(const QDateTime& when, const QDateTime& now, const QTimeZone& zone);
};
