#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// What the history keeps of one run besides its output: which script, how it was started, when,
// and how it ended. One line of the history's index holds one of these, as JSON.
struct RunSummary {
    static constexpr int formatVersion = 1;

    int version = formatVersion; // of the line or record it was read from
    QString id;                  // the run's own id (an upper-case UUID)
    QString scriptId;
    QString scriptName;
    QString trigger; // "menu", "hot key", "window", "bus", "command line"; empty when unknown
    QDateTime start;
    QDateTime end; // invalid while the run goes on
    std::optional<int> exitCode;
    std::optional<int> signal;
    bool stopped = false;    // the user asked it to stop
    bool forced = false;     // it was killed after not stopping
    bool endUnknown = false; // Tarnwick ended before the run did
    bool timedOut = false;   // stopped at its time limit
    qint64 outputBytes = 0;  // everything the run wrote
    qint64 omittedBytes = 0; // left out of the record (beyond the per-run limit)
    qint64 recordSize = 0;   // the record file's size on disk
    qint64 outputLimit = 0;  // the per-run limit it was recorded with (0: not told)
    // What the run was given: parameter values (never a secret's) and positional arguments.
    std::vector<std::pair<QString, QString>> parameters;
    QStringList arguments;

    // "Succeeded", "Exited with status 3", "Stopped by signal 2 (SIGINT)", "Timed out",
    // "Unknown (...)".
    QString outcomeText() const;
    // The status a shell would see: the exit code, or 128 + the signal; absent when unknown.
    std::optional<int> shellStatus() const;
    qint64 durationMilliseconds() const;

    QByteArray toJson() const; // one line, without a line break
    // Absent when the text is not a summary; a later version's line is read as far as it can be
    // (`version` tells).
    static std::optional<RunSummary> fromJson(const QByteArray& line);
};
