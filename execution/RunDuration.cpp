/*
 * Turns a run's timestamps into short display text. The duration of an ended run is passed through
 * the same formatter that takes plain milliseconds, which shows at most two units.
 */
#include "RunDuration.h"

#include "RunningScript.h"

QString RunDuration::text(qint64 milliseconds) {
    // Clamped because a clock set back during a run can make the difference negative. Whole
    // seconds are cut, not rounded: 1999 ms gives "1 s".
    const qint64 seconds = qMax<qint64>(0, milliseconds) / 1000;
    if (seconds < 60) {
        return QStringLiteral("%1 s").arg(seconds);
    }
    if (seconds < 3600) {
        const qint64 rest = seconds % 60;
        return rest == 0 ? QStringLiteral("%1 min").arg(seconds / 60)
                         : QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(rest);
    }
    // From an hour on, seconds are dropped: 7530 s gives "2 h 5 min".
    const qint64 minutes = (seconds % 3600) / 60;
    return minutes == 0 ? QStringLiteral("%1 h").arg(seconds / 3600)
                        : QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(minutes);
}

QString RunDuration::of(const RunningScript& running) {
    // A start that failed never ran: it has no duration.
    if (!running.hasEnded() || running.neverStarted()) {
        return {};
    }
    return text(running.startDate().msecsTo(running.endDate()));
}

QString RunDuration::startTime(const RunningScript& running) {
    return running.startDate().toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}
