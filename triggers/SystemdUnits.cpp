/*
 * Builds the names and texts of a script's timer and service units as strings; writing them to
 * disk is left to the caller. For a timer, the triggers are first cut down to those that run
 * outside, then each becomes calendar lines or, off the grid, a pair of interval lines. For a
 * service, the command line is put together from words that are quoted one by one. Both texts take
 * their names from baseName(), which ties the timer to its service and which scriptIdOf() turns
 * back into the script's id.
 */
#include "SystemdUnits.h"

#include "TriggerSchedule.h"

#include <QStandardPaths>
#include <QStringList>
#include <algorithm>

namespace {

// Plain ASCII ranges, whatever the locale: the bytes of a non-ASCII letter fail here and are
// escaped, as are spaces, slashes and the backslash.
bool keptInName(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '_' || c == '.' || c == '-';
}

} // namespace

bool SystemdUnits::isOurs(const QByteArray& unitText) {
    // The newline is part of the comparison, so a first line that merely begins with the marker
    // does not count.
    return unitText.startsWith(QByteArray(marker) + '\n');
}

// Works on the UTF-8 bytes, not on characters: "a b" gives "tarnwick-a\x20b" and "é" gives
// "\xc3\xa9" after the prefix. A backslash in the id becomes "\x5c", so a backslash in the result
// can only start an escape, and scriptIdOf() can undo it without doubt.
QString SystemdUnits::baseName(const QString& scriptId) {
    QString name = QLatin1String(prefix);
    const QByteArray bytes = scriptId.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (keptInName(c) && !(i == 0 && c == '.')) {
            name += QLatin1Char(c);
        } else {
            // Through uchar first: where char is signed, a byte such as 0xc3 would otherwise widen
            // to a huge number.
            name += QStringLiteral("\\x%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'));
        }
    }
    return name;
}

QString SystemdUnits::scriptIdOf(const QString& unitFileName) {
    const QString start = QLatin1String(prefix);
    QString stem = unitFileName;
    for (const char* suffix : {".timer", ".service"}) {
        if (stem.endsWith(QLatin1String(suffix))) {
            stem.chop(qsizetype(qstrlen(suffix)));
            break;
        }
    }
    // An unchanged stem means that neither suffix was found.
    if (!stem.startsWith(start) || stem == unitFileName) {
        return {};
    }
    QByteArray id;
    const QByteArray escaped = stem.mid(start.size()).toUtf8();
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        // Needs both digits after "\x"; a backslash without them is taken as it stands, while two
        // characters that are not a hex number make the whole name invalid.
        if (escaped.at(i) == '\\' && i + 3 < escaped.size() && escaped.at(i + 1) == 'x') {
            bool ok = false;
            const int value = escaped.mid(i + 2, 2).toInt(&ok, 16);
            if (!ok) {
                return {};
            }
            id += char(value);
            // Three here and one by the loop step over the four characters of the escape.
            i += 3;
        } else {
            id += escaped.at(i);
        }
    }
    // Decoded only once all bytes are together, since one character may be spread over several
    // escapes.
    return QString::fromUtf8(id);
}

QString SystemdUnits::userUnitFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/systemd/user");
}

std::vector<Trigger> SystemdUnits::outsideTriggers(const std::vector<Trigger>& triggers) {
    std::vector<Trigger> outside;
    for (const Trigger& trigger : triggers) {
        // Triggers with a problem are dropped here, so the text builders get only ones with a
        // valid time or interval.
        if (trigger.isTimed() && trigger.alsoWhenNotRunning && trigger.problem().isEmpty()) {
            outside.push_back(trigger);
        }
    }
    return outside;
}

QString SystemdUnits::calendarExpression(const Trigger& trigger) {
    if (trigger.kind != Trigger::Kind::daily || !trigger.problem().isEmpty()) {
        return {};
    }
    QStringList days;
    // All seven days are written as no weekday part at all, which systemd reads as any day.
    if (trigger.weekdays != Trigger::everyDay) {
        const char* const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        for (int day = 1; day <= 7; ++day) {
            if (trigger.hasWeekday(day)) {
                days << QLatin1String(names[day - 1]);
            }
        }
    }
    const QString clock = trigger.time.toString(QStringLiteral("HH:mm")) + QStringLiteral(":00");
    return (days.isEmpty() ? QString() : days.join(QLatin1Char(',')) + QLatin1Char(' ')) +
           QStringLiteral("*-*-* ") + clock;
}

// Finds the clock's forward jumps in the zone and checks whether the trigger's time falls into
// one. Example for 02:30 in Central Europe: on 2027-03-28 at 01:00 UTC the offset goes from 3600
// to 7200 seconds, so the gap runs from 02:00 to 03:00; 02:30 lies in it, and the run is written
// for 03:30.
QStringList SystemdUnits::gapCalendarExpressions(const Trigger& trigger, const QTimeZone& zone,
                                                 const QDateTime& from, int years) {
    QStringList expressions;
    if (trigger.kind != Trigger::Kind::daily || !trigger.problem().isEmpty() || !zone.isValid()) {
        return expressions;
    }
    const QDateTime end = from.addYears(years);
    for (const QTimeZone::OffsetData& change : zone.transitions(from, end)) {
        // A transition carries only the offset that holds after it; the one before is asked for a
        // second earlier.
        const int before = zone.offsetFromUtc(change.atUtc.addSecs(-1));
        if (change.offsetFromUtc <= before) {
            continue; // the clock goes back: every time of the day happens
        }
        // The wall-clock times that do not happen, as naive times.
        const QDateTime gapStart = change.atUtc.toUTC().addSecs(before);
        const QDateTime gapEnd = gapStart.addSecs(change.offsetFromUtc - before);
        // A gap may cross midnight: from 23:30 to 00:30, a trigger at 23:45 belongs to the first
        // date and one at 00:15 to the second. Mostly both dates are the same, and the check for a
        // known expression below drops the repeat.
        for (const QDate& date : {gapStart.date(), gapEnd.date()}) {
            const QDateTime wall(date, trigger.time, Qt::UTC);
            // Both bounds are naive times marked as UTC, like `wall`, so that they compare as
            // clock readings. The end is outside the gap: 03:00 itself does happen.
            if (wall < gapStart || wall >= gapEnd || !trigger.hasWeekday(date.dayOfWeek())) {
                continue;
            }
            const QDateTime shifted = TriggerSchedule::at(date, trigger.time, zone);
            const QString expression =
                shifted.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!expressions.contains(expression)) {
                expressions << expression;
            }
        }
    }
    return expressions;
}

// Puts the step into the largest field that holds it: 900 seconds are 15 minutes, so "*:00/15:00".
// The divisions drop any remainder, so the step must be whole minutes from 60 on and whole hours
// from 3600 on. UTC keeps the grid even across daylight-saving changes.
QString SystemdUnits::gridCalendarExpression(const Trigger& trigger) {
    const qint64 step = TriggerSchedule::gridSeconds(trigger);
    if (step == 0) {
        return {};
    }
    if (step < 60) {
        return QStringLiteral("*-*-* *:*:00/%1 UTC").arg(step);
    }
    if (step < 3600) {
        return QStringLiteral("*-*-* *:00/%1:00 UTC").arg(step / 60);
    }
    // A whole day would give "00/24", but hours only go from 0 to 23, hence the form of its own.
    return step == 86400 ? QStringLiteral("*-*-* 00:00:00 UTC")
                         : QStringLiteral("*-*-* 00/%1:00:00 UTC").arg(step / 3600);
}

QString SystemdUnits::timeSpan(const Trigger& trigger) {
    return QString::number(trigger.intervalSeconds()) + QLatin1Char('s');
}

// Line breaks become spaces before the trimming, so those at either end go altogether: "50% off"
// with a newline after it gives "50%% off".
QString SystemdUnits::plainValue(const QString& text) {
    QString value = text;
    value.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('%'), QStringLiteral("%%"));
    value = value.trimmed();
    // A backslash at the end would join the next line to this one.
    while (value.endsWith(QLatin1Char('\\'))) {
        value.chop(1);
    }
    return value;
}

// The quotes are put on even when nothing needs them: a word with spaces stays one argument, and
// an empty word still is one. For example, 5$ "100%" becomes "5$$ \"100%%\"".
QString SystemdUnits::execWord(const QString& word) {
    QString quoted;
    for (const QChar c : word) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) {
            quoted += QLatin1Char('\\');
            quoted += c;
        } else if (c == QLatin1Char('%')) {
            quoted += QStringLiteral("%%");
        } else if (c == QLatin1Char('$')) {
            quoted += QStringLiteral("$$");
        } else if (c == QLatin1Char('\n')) {
            quoted += QStringLiteral("\\n");
        } else {
            quoted += c;
        }
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString SystemdUnits::execProgram(const QString& path) {
    const bool plain = std::none_of(path.begin(), path.end(), [](QChar c) {
        return c == QLatin1Char('"') || c == QLatin1Char('\\') || c.unicode() < 0x20;
    });
    if (!plain) {
        // Here the path is an argument of env and no longer the program, so execWord() applies,
        // with its doubled "$".
        return QStringLiteral("/usr/bin/env ") + execWord(path);
    }
    QString quoted = path;
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// All triggers share one [Timer] section. OnCalendar=, OnActiveSec= and OnUnitActiveSec= may be
// repeated and add up, but accuracy and persistence hold for the whole timer, so they are gathered
// in the loop and written once after it.
QString SystemdUnits::timerText(const QString& scriptId, const QString& scriptName,
                                const std::vector<Trigger>& triggers, const QTimeZone& zone,
                                const QDateTime& now) {
    const std::vector<Trigger> outside = outsideTriggers(triggers);
    if (outside.empty()) {
        return {};
    }
    QStringList lines{QLatin1String(marker), QStringLiteral("[Unit]"),
                      QStringLiteral("Description=Tarnwick: when to run ") + plainValue(scriptName),
                      QString(), QStringLiteral("[Timer]")};
    bool persistent = false;
    bool interval = false;
    for (const Trigger& trigger : outside) {
        if (trigger.kind == Trigger::Kind::daily) {
            lines << QStringLiteral("OnCalendar=") + calendarExpression(trigger);
            // Laid out from `now` for a limited number of years, so the text may differ at a later
            // time although the triggers are the same.
            for (const QString& shifted : gapCalendarExpressions(trigger, zone, now)) {
                lines << QStringLiteral("OnCalendar=") + shifted;
            }
            persistent = persistent || trigger.catchUp;
        } else {
            interval = true;
            // A trigger on the grid has calendar times and can be caught up like a daily one.
            // Persistent= has no effect on the interval lines below, so catchUp is not looked at
            // for them.
            if (const QString grid = gridCalendarExpression(trigger); !grid.isEmpty()) {
                lines << QStringLiteral("OnCalendar=") + grid;
                persistent = persistent || trigger.catchUp;
                continue;
            }
            // The first run one interval after the timer starts, then one interval after each.
            lines << QStringLiteral("OnActiveSec=") + timeSpan(trigger)
                  << QStringLiteral("OnUnitActiveSec=") + timeSpan(trigger);
        }
    }
    // systemd's default lets a timer run up to a minute late (and an interval then counts from
    // there); a clock time may be a few seconds late, which lets systemd wake up less often.
    lines << (interval ? QStringLiteral("AccuracySec=1s") : QStringLiteral("AccuracySec=5s"));
    if (persistent) {
        lines << QStringLiteral("Persistent=true");
    }
    // The empty string at the end makes join() finish the file with a newline.
    lines << QStringLiteral("Unit=") + baseName(scriptId) + QStringLiteral(".service") << QString()
          << QStringLiteral("[Install]") << QStringLiteral("WantedBy=timers.target") << QString();
    return lines.join(QLatin1Char('\n'));
}

QString SystemdUnits::runUnitPrefix(const QString& scriptId) {
    return baseName(scriptId) + QStringLiteral("-run-");
}

// ExecStart= is made of two command lines in one: systemd-run with its options, then the program
// with its arguments. The order matters, as systemd-run takes what follows the program's name as
// the program's own.
QString SystemdUnits::serviceText(const QString& scriptId, const QString& scriptName,
                                  const QString& program, const Library& library,
                                  const QString& systemdRun) {
    QString starter = systemdRun;
    // The caller's choice first, then the search path, then a fixed place, so that the command
    // line always has a program to start.
    if (starter.isEmpty()) {
        starter = QStandardPaths::findExecutable(QStringLiteral("systemd-run"));
    }
    if (starter.isEmpty()) {
        starter = QStringLiteral("/usr/bin/systemd-run");
    }
    // Each run in a unit of its own, named after this start ("$" kept for systemd here).
    QString unit = execWord(QStringLiteral("--unit=") + runUnitPrefix(scriptId));
    // Put in after the quoting, just before the closing quote: execWord() would have doubled the
    // "$" and systemd would pass the name on unexpanded.
    unit.insert(unit.size() - 1, QStringLiteral("${INVOCATION_ID}"));
    QStringList words{execProgram(starter),
                      QStringLiteral("--user"),
                      QStringLiteral("--quiet"),
                      QStringLiteral("--collect"),
                      QStringLiteral("--no-block"),
                      unit,
                      execWord(QStringLiteral("--description=Tarnwick: run ") +
                               QString(scriptName).replace(QLatin1Char('\n'), QLatin1Char(' '))),
                      QStringLiteral("--setenv=TARNWICK_TRIGGER=schedule")};
    // Handed on one by one, because a unit started through systemd-run does not inherit the
    // environment of this service.
    for (const QString& variable : library.environment) {
        words << execWord(QStringLiteral("--setenv=") + variable);
    }
    words << execWord(program);
    for (const QString& argument : library.launchArguments) {
        words << execWord(argument);
    }
    // The id goes in unescaped by baseName(): the program looks for the script itself, not for a
    // unit.
    words << QStringLiteral("run") << execWord(scriptId) << QStringLiteral("--wait");
    QStringList lines{QLatin1String(marker), QStringLiteral("[Unit]"),
                      QStringLiteral("Description=Tarnwick: run ") + plainValue(scriptName),
                      QString(), QStringLiteral("[Service]"), QStringLiteral("Type=oneshot"),
                      QStringLiteral("Environment=TARNWICK_TRIGGER=schedule"),
                      // Tarnwick removed since: the start is skipped, not failed.
                      QStringLiteral("ExecCondition=") + execProgram(program) +
                          QStringLiteral(" --version"),
                      QStringLiteral("StandardOutput=null"),
                      QStringLiteral("ExecStart=") + words.join(QLatin1Char(' ')), QString()};
    return lines.join(QLatin1Char('\n'));
}
