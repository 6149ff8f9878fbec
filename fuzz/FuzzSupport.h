#pragma once

// What the fuzz targets share: a check that stops the run, and a private folder that every file
// the code under test reads or writes lives in.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <unistd.h>

namespace fuzzsupport {

inline void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// A fresh folder under the temporary directory, made once per process; XDG_DATA_HOME and
// XDG_CONFIG_HOME point into it so that no file of the user's is read or written.
inline QString privateFolder() {
    static const QString folder = [] {
        QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/tarnwick-fuzz-XXXXXX";
        require(::mkdtemp(pattern.data()) != nullptr);
        const QString path = QString::fromLocal8Bit(pattern);
        ::setenv("XDG_DATA_HOME", (pattern + "/data").constData(), 1);
        ::setenv("XDG_CONFIG_HOME", (pattern + "/config").constData(), 1);
        QDir().mkpath(path + QStringLiteral("/data"));
        QDir().mkpath(path + QStringLiteral("/config"));
        return path;
    }();
    return folder;
}

// Writes the input as the file at `path` (no fsync: only this process reads it back).
inline void writeInput(const QString& path, const uint8_t* data, size_t size) {
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
            static_cast<qint64>(size));
}

} // namespace fuzzsupport
