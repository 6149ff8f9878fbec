/*
 * Converts through the stored zone, or with toLocalTime() when that zone is invalid.
 */
#include "LocalTimes.h"

LocalTimes::LocalTimes() : zone(QTimeZone::systemTimeZone()) {}

QDateTime LocalTimes::of(const QDateTime& time) const {
    const QDateTime local = zone.isValid() ? time.toTimeZone(zone) : time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc());
}
