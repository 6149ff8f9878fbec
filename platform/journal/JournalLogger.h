#pragma once

#include "Logger.h"

#include <QByteArray>
#include <QString>

// Writes records to the systemd journal: the subsystem as SYSLOG_IDENTIFIER, the category in
// a field of its own. Falls back to standard error when no journal socket is reachable.
class JournalLogger : public Logger {
public:
    JournalLogger(const QString& subsystem, const QString& category);

    void debug(const QString& message) override;
    void info(const QString& message) override;
    void error(const QString& message) override;

    bool usesJournal() const { return journal; }

private:
    void write(int priority, const char* type, const QString& message);

    QByteArray subsystem;
    QByteArray category;
    bool journal = false;
};
