#pragma once

#include <QString>

// A log back-end: each operation writes one record of its type.
class Logger {
public:
    virtual ~Logger() = default;
    virtual void debug(const QString& message) = 0;
    virtual void info(const QString& message) = 0;
    virtual void error(const QString& message) = 0;
};
