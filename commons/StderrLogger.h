#pragma once

#include "Logger.h"

#include <QByteArray>
#include <QString>

// Records on standard error, one a line: "subsystem[category] type: message". What a program
// logs to until it installs another logger (the application installs the journal's).
class StderrLogger : public Logger {
public:
    StderrLogger(const QString& subsystem, const QString& category);

    void debug(const QString& message) override;
    void info(const QString& message) override;
    void error(const QString& message) override;

private:
    void write(const char* type, const QString& message) const;

    QByteArray subsystem;
    QByteArray category;
};
