/*
 * Works out due times from its arguments alone and keeps no state. next() turns away a trigger
 * that has a problem, then asks gridSeconds() whether an interval sits on a fixed grid, or walks
 * the calendar and has at() turn each date into an instant. describeNext() turns such an instant
 * into short text for display.
 */
#include "TriggerSchedule.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>

QDateTime TriggerSchedule::at(const QDate& date, const QTime& time, const QTimeZone& zone) {
    // Worked out from the zone's offsets on both sides rather than left to QDateTime, whose
    // choice inside a gap or an overlap has changed between Qt versions.
    const QDateTime wall(date, time, Qt::UTC);
    // The offsets a day either side bracket a change near the time. With +1 h before and +2 h
    // after, 02:30 in the gap matches neither offset, so the fallback gives 01:30 UTC, shown as
    // 03:30.
    const int before = zone.offsetFromUtc(wall.addSecs(-86400));
    const int after = zone.offsetFromUtc(wall.addSecs(86400));
    QDateTime chosen;
    for (const int offset : {before, after}) {
        const QDateTime instant = wall.addSecs(-offset);
        // In an overlap both offsets fit, and the earlier instant is kept.
        if (zone.offsetFromUtc(instant) == offset && (!chosen.isValid() || instant < chosen)) {
            chosen = instant;
        }
    }
    if (!chosen.isValid()) {
        // In a gap: the offset before it, which reads as the time shifted by the gap.
        chosen = wall.addSecs(-before);
    }
    return chosen.toTimeZone(zone);
}

qint64 TriggerSchedule::gridSeconds(const Trigger& trigger) {
    if (trigger.kind != Trigger::Kind::every || !trigger.alsoWhenNotRunning ||
        !trigger.problem().isEmpty()) {
        return 0;
    }
    const qint64 step = trigger.intervalSeconds();
    // 15 minutes fits because 3600 % 900 is 0; 45 minutes leaves 900 and 90 s is no whole minute,
    // so both count from their runs.
    const bool fits = (step < 60 && 60 % step == 0) ||
                      (step % 60 == 0 && step < 3600 && 3600 % step == 0) ||
                      (step % 3600 == 0 && step <= 86400 && 86400 % step == 0);
    return fits ? step : 0;
}

QDateTime TriggerSchedule::next(const Trigger& trigger, const QDateTime& after,
                                const QTimeZone& zone) {
    if (!trigger.problem().isEmpty()) {
        return {};
    }
    switch (trigger.kind) {
    case Trigger::Kind::every:
        if (const qint64 step = gridSeconds(trigger); step > 0) {
            const qint64 seconds = after.toSecsSinceEpoch();
            // The + 1 keeps the result strictly later: with a step of 900, 1800 gives 2700, not
            // 1800 again.
            return QDateTime::fromSecsSinceEpoch((seconds / step + 1) * step, zone);
        }
        return after.addSecs(trigger.intervalSeconds()).toTimeZone(zone);
    case Trigger::Kind::daily: {
        // Starts a day early because a time shifted by a gap can land on the next date. The ninth
        // day is today's weekday next week, needed when today's time has passed.
        const QDate first = after.toTimeZone(zone).date().addDays(-1);
        for (int day = 0; day < 9; ++day) {
            const QDate date = first.addDays(day);
            if (!trigger.hasWeekday(date.dayOfWeek())) {
                continue;
            }
            const QDateTime candidate = at(date, trigger.time, zone);
            if (candidate > after) {
                return candidate;
            }
        }
        return {};
    }
    case Trigger::Kind::login:
    case Trigger::Kind::wake:
    case Trigger::Kind::path:
        return {};
    }
    return {};
}

QString TriggerSchedule::describeNext(const QDateTime& when, const QDateTime& now,
                                      const QTimeZone& zone) {
    const auto tr = [](const char* text) {
        return QCoreApplication::translate("TriggerSchedule", text);
    };
    if (!when.isValid()) {
        return {};
    }
    const QDateTime local = when.toTimeZone(zone);
    const QDate today = now.toTimeZone(zone).date();
    const QString clock = local.time().toString(QStringLiteral("HH:mm"));
    const qint64 days = today.daysTo(local.date());
    if (days == 0) {
        return tr("today %1").arg(clock);
    }
    if (days == 1) {
        return tr("tomorrow %1").arg(clock);
    }
    // Stops at six days, since the seventh has today's weekday name.
    if (days > 1 && days < 7) {
        return QLocale::c().dayName(local.date().dayOfWeek(), QLocale::ShortFormat) +
               QLatin1Char(' ') + clock;
    }
    return local.date().toString(QStringLiteral("d MMM")) + QLatin1Char(' ') + clock;
}
