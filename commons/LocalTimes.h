#pragma once

#include <QDateTime>
#include <QTimeZone>

// Converts times to the local time zone, read once: the C library's conversion looks at
// /etc/localtime again for every time it converts, which a listing of many runs feels.
class LocalTimes {
public:
    LocalTimes();

    // `time` in the local time zone, with its offset from UTC.
    QDateTime of(const QDateTime& time) const;

private:
    QTimeZone zone;
};
