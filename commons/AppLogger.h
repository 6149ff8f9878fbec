#pragma once

#include "AppError.h"
#include "LogLevel.h"
#include "Logger.h"

#include <QString>
#include <memory>

// The process-wide logging facade: one threshold, one back-end.
class AppLogger {
public:
    AppLogger() = delete;

    static LogLevel level();
    static void setLevel(LogLevel level);

    static void debug(const QString& message);
    static void info(const QString& message);
    static void error(const QString& message);
    // Writes "function:line error : description, failure reason: reason-or-dash".
    static void error(const AppError& error, const char* function, int line);

    // The back-end in use, created on first use (the journal, or standard error without one).
    static Logger& logger();
    // Replaces the back-end; the previous one is answered so that a test can put it back.
    static std::shared_ptr<Logger> installLogger(std::shared_ptr<Logger> logger);
};
