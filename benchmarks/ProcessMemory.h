#pragma once

// Memory figures of this process for the benchmarks' reports, read from /proc.
#include <QByteArray>
#include <QFile>

// A "kB" field of /proc/self/status in MB ("VmRSS:" resident now, "VmHWM:" its peak); -1 when
// it cannot be read.
inline double statusMegabytes(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return -1;
}

inline double residentMegabytes() {
    return statusMegabytes("VmRSS:");
}
