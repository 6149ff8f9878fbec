#pragma once

#include "Trigger.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <vector>

// The systemd user units that run a script's timed triggers while Tarnwick is closed: one timer
// ("tarnwick-<id>.timer") with a line for each such trigger, and the service it starts
// ("tarnwick-<id>.service"). That service only starts a unit of its own for each run
// ("tarnwick-<id>-run-<invocation>.service", through systemd-run) in which `tarnwick run <id>
// --wait` lives exactly as long as the run: systemd never holds a start back because an earlier
// run still goes on, and the script's run policy decides, as for any other start.
class SystemdUnits {
public:
    SystemdUnits() = delete;

    static constexpr const char* prefix = "tarnwick-";
    // The first line of every unit written: only files that start with it are ever changed or
    // removed, never a unit of the user's that happens to have a name like ours.
    static constexpr const char* marker =
        "# Written by Tarnwick for a script's triggers; it changes and removes this file.";
    static bool isOurs(const QByteArray& unitText);

    // "tarnwick-<id>", the id escaped as systemd escapes unit names.
    static QString baseName(const QString& scriptId);
    // The id back from a unit file's name ("tarnwick-<id>.timer"); empty when not one of ours.
    static QString scriptIdOf(const QString& unitFileName);
    // The folder of the user's own units: $XDG_CONFIG_HOME/systemd/user.
    static QString userUnitFolder();

    // The triggers that the units run: timed, usable, "also when not running".
    static std::vector<Trigger> outsideTriggers(const std::vector<Trigger>& triggers);
    // "Mon,Fri *-*-* 23:00:00" for a daily trigger; empty for other kinds.
    static QString calendarExpression(const Trigger& trigger);
    // The days within `years` after `from` on which a daylight-saving change skips the daily
    // trigger's time in `zone`, each as a calendar expression for the time it runs then instead
    // ("2027-03-28 03:30:00" for 02:30): systemd on its own skips such a day.
    static QStringList gapCalendarExpressions(const Trigger& trigger, const QTimeZone& zone,
                                              const QDateTime& from, int years = 10);
    // "*-*-* *:00/15:00 UTC" for an "every" trigger counted on a grid (TriggerSchedule::
    // gridSeconds); empty for others, which count from each run (OnUnitActiveSec=).
    static QString gridCalendarExpression(const Trigger& trigger);
    // "900s"
    static QString timeSpan(const Trigger& trigger);

    // How the command line is to find the same library as the application that writes the units:
    // launch arguments ("-CUSTOM_APPLICATION_SUPPORT_DIRECTORY", "DIR") and environment
    // ("XDG_DATA_HOME=..."), each empty when the defaults find it.
    struct Library {
        QStringList launchArguments;
        QStringList environment;
        bool operator==(const Library& other) const = default;
    };

    // Empty when none of the triggers is run outside. Daily times are laid out in `zone` (the
    // local one: systemd reads the calendar in it too) from `now` on.
    static QString timerText(const QString& scriptId, const QString& scriptName,
                             const std::vector<Trigger>& triggers,
                             const QTimeZone& zone = QTimeZone::systemTimeZone(),
                             const QDateTime& now = QDateTime::currentDateTimeUtc());
    static QString serviceText(const QString& scriptId, const QString& scriptName,
                               const QString& program, const Library& library = {},
                               const QString& systemdRun = {});
    // The prefix of the names of a script's run units ("tarnwick-<id>-run-").
    static QString runUnitPrefix(const QString& scriptId);

    // One ExecStart= argument: quoted, with "\", "\"", "%" and "$" kept from systemd's reading.
    static QString execWord(const QString& word);
    // The program ExecStart= starts: quoted, "%" doubled ("$" is not read there). systemd
    // refuses a program path with "\"" or "\\" in it: such a one is started by /usr/bin/env.
    static QString execProgram(const QString& path);
    // A value systemd reads specifiers in ("%" doubled), on one line, no "\\" at its end.
    static QString plainValue(const QString& text);
};
