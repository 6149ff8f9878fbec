/*
 * Keeps log messages in memory so that a test can look at them afterwards. While a
 * ScopedLogCapture lives, what is logged through AppLogger lands in its CapturingLogger, which the
 * test reads with -> or *. One mutex guards the list, so messages may arrive from other threads
 * while the test reads.
 */
#pragma once

#include "AppLogger.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <vector>

// Records every log record instead of writing it; installed for the lifetime of a scope.
class CapturingLogger : public Logger {
public:
    struct Record {
        QString type;
        QString message;
    };

    void debug(const QString& message) override { add(QStringLiteral("debug"), message); }
    void info(const QString& message) override { add(QStringLiteral("info"), message); }
    void error(const QString& message) override { add(QStringLiteral("error"), message); }

    // Returns a copy made under the lock, so the caller can walk through it while more messages
    // come in.
    std::vector<Record> records() const {
        std::lock_guard lock(mutex);
        return recorded;
    }
    QStringList messages(const QString& type = {}) const {
        std::lock_guard lock(mutex);
        QStringList out;
        for (const auto& r : recorded) {
            // An empty type matches each record; otherwise the type must be equal, as "error" is
            // for errors().
            if (type.isEmpty() || r.type == type) {
                out << r.message;
            }
        }
        return out;
    }
    QStringList errors() const { return messages(QStringLiteral("error")); }
    void clear() {
        std::lock_guard lock(mutex);
        recorded.clear();
    }

private:
    void add(const QString& type, const QString& message) {
        std::lock_guard lock(mutex);
        recorded.push_back({type, message});
    }
    mutable std::mutex mutex;
    std::vector<Record> recorded;
};

// Installs a capturing logger and the given level; restores both when it goes.
class ScopedLogCapture {
public:
    explicit ScopedLogCapture(LogLevel level = LogLevel::all)
        : logger(std::make_shared<CapturingLogger>()), previousLevel(AppLogger::level()) {
        // installLogger() hands back the logger it replaces, which the destructor needs to put it
        // back.
        previous = AppLogger::installLogger(logger);
        AppLogger::setLevel(level);
    }
    ~ScopedLogCapture() {
        AppLogger::installLogger(previous);
        AppLogger::setLevel(previousLevel);
    }
    // A copy would restore the earlier logger a second time, perhaps over a newer one.
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    CapturingLogger* operator->() const { return logger.get(); }
    CapturingLogger& operator*() const { return *logger; }

private:
    std::shared_ptr<CapturingLogger> logger;
    std::shared_ptr<Logger> previous;
    LogLevel previousLevel;
};
