/*
 * Sends log records to the systemd journal or prints them to standard error. The constructor looks
 * for the journal socket once, so a logger made before the socket exists keeps printing for its
 * whole life. The three public methods differ only in the priority and the word they pass to
 * write().
 */
#include "JournalLogger.h"

#include <cstdio>
#include <sys/stat.h>
#include <syslog.h>
#include <systemd/sd-journal.h>

namespace {

bool journalReachable() {
    struct stat st {};
    return ::stat("/run/systemd/journal/socket", &st) == 0 && S_ISSOCK(st.st_mode);
}

} // namespace

JournalLogger::JournalLogger(const QString& subsystem_, const QString& category_)
    : subsystem(subsystem_.toUtf8()), category(category_.toUtf8()), journal(journalReachable()) {}

void JournalLogger::debug(const QString& message) {
    write(LOG_DEBUG, "debug", message);
}

void JournalLogger::info(const QString& message) {
    write(LOG_INFO, "info", message);
}

void JournalLogger::error(const QString& message) {
    write(LOG_ERR, "error", message);
}

void JournalLogger::write(int priority, const char* type, const QString& message) {
    const QByteArray text = message.toUtf8();
    if (journal) {
        const int rc = sd_journal_send("MESSAGE=%s", text.constData(), "PRIORITY=%i", priority,
                                       "SYSLOG_IDENTIFIER=%s", subsystem.constData(),
                                       "TARNWICK_CATEGORY=%s", category.constData(), nullptr);
        // A negative result means that the journal did not take the record, which is then printed
        // below instead of being lost.
        if (rc >= 0) {
            return;
        }
    }
    std::fprintf(stderr, "%s[%s] %s: %s\n", subsystem.constData(), category.constData(), type,
                 text.constData());
}
