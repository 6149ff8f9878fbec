/*
 * Prints each record with a single fprintf; the public operations only supply the type word.
 */
#include "StderrLogger.h"

#include <cstdio>

StderrLogger::StderrLogger(const QString& subsystem, const QString& category)
    : subsystem(subsystem.toUtf8()), category(category.toUtf8()) {}

void StderrLogger::debug(const QString& message) {
    write("debug", message);
}

void StderrLogger::info(const QString& message) {
    write("info", message);
}

void StderrLogger::error(const QString& message) {
    write("error", message);
}

// The temporary UTF-8 copy of the message lives until fprintf returns, so its pointer stays valid.
void StderrLogger::write(const char* type, const QString& message) const {
    std::fprintf(stderr, "%s[%s] %s: %s\n", subsystem.constData(), category.constData(), type,
                 message.toUtf8().constData());
}
