/*
 * Filters messages by a threshold and passes the rest to one shared back-end. The mutex guards the
 * back-end pointer, not the calls made on it: a message is written after the mutex is released, so
 * several threads can be inside the back-end at once.
 */
#include "AppLogger.h"

#include "BuildConfig.h"
#include "StderrLogger.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<int> currentLevel{static_cast<int>(LogLevel::all)};
std::mutex loggerMutex;
std::shared_ptr<Logger> currentLogger;

bool passes(LogLevel needed) {
    // A higher threshold lets more through: at error (2), error passes (2 >= 2) but info (5) does
    // not.
    return currentLevel.load(std::memory_order_relaxed) >= static_cast<int>(needed);
}

std::shared_ptr<Logger> backend() {
    std::lock_guard lock(loggerMutex);
    if (!currentLogger) {
        // Until a program installs its own (the application: the journal's).
        currentLogger = std::make_shared<StderrLogger>(
            QString::fromUtf8(BuildConfig::bundleIdentifier), QStringLiteral("default"));
    }
    // The copy keeps this back-end alive through the caller's statement even if another thread
    // installs a new one meanwhile.
    return currentLogger;
}

} // namespace

LogLevel AppLogger::level() {
    return static_cast<LogLevel>(currentLevel.load());
}

void AppLogger::setLevel(LogLevel level) {
    currentLevel.store(static_cast<int>(level));
}

void AppLogger::debug(const QString& message) {
    if (passes(LogLevel::debug)) {
        backend()->debug(message);
    }
}

void AppLogger::info(const QString& message) {
    if (passes(LogLevel::info)) {
        backend()->info(message);
    }
}

void AppLogger::error(const QString& message) {
    if (passes(LogLevel::error)) {
        backend()->error(message);
    }
}

void AppLogger::error(const AppError& error, const char* function, int line) {
    if (!passes(LogLevel::error)) {
        return;
    }
    const QString reason =
        error.failureReason.isEmpty() ? QStringLiteral("-") : error.failureReason;
    backend()->error(QString::fromUtf8(function) + QLatin1Char(':') + QString::number(line) +
                     QStringLiteral(" error : ") + error.description +
                     QStringLiteral(", failure reason: ") + reason);
}

Logger& AppLogger::logger() {
    // The temporary pointer ends here, so the reference is valid only while something else still
    // owns the back-end.
    return *backend();
}

std::shared_ptr<Logger> AppLogger::installLogger(std::shared_ptr<Logger> logger) {
    std::lock_guard lock(loggerMutex);
    auto previous = std::move(currentLogger);
    // After a null logger, the next use creates the default one again.
    currentLogger = std::move(logger);
    return previous;
}
