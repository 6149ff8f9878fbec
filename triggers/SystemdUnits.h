#pragma once

#include "Trigger.h"

#include <QString>
#include <vector>

// The systemd user units that run a script's timed triggers while Tarnwick is closed: one timer
// ("tarnwick-<id>.timer") with a line for each such trigger, and the service it starts
// ("tarnwick-<id>.service"), which hands the run to `tarnwick run <id> --wait`.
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
    // "900s"
    static QString timeSpan(const Trigger& trigger);

    // Empty when none of the triggers is run outside.
    static QString timerText(const QString& scriptId, const QString& scriptName,
                             const std::vector<Trigger>& triggers);
    static QString serviceText(const QString& scriptId, const QString& scriptName,
                               const QString& program);

    // One ExecStart= argument: quoted, with "\", "\"", "%" and "$" kept from systemd's reading.
    static QString execWord(const QString& word);
    // The program ExecStart= starts: quoted, "%" doubled ("$" is not read there). systemd
    // refuses a program path with "\"" or "\\" in it: such a one is started by /usr/bin/env.
    static QString execProgram(const QString& path);
    // A value systemd reads specifiers in ("%" doubled), on one line, no "\\" at its end.
    static QString plainValue(const QString& text);
};
