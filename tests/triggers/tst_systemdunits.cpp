// The systemd units of the triggers that run while Tarnwick is closed: every calendar expression
// read back by `systemd-analyze calendar`, the units passed by `systemd-analyze verify --user`,
// and the names and quoting they use; next times near every daylight-saving change in five zones
// the same as Tarnwick's own rule.
#include "SystemdUnits.h"
#include "TriggerSchedule.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What one run of systemd-analyze gave. The status of -1 stands when the program could not be
// started or did not finish in time, so a check for 0 fails then.
struct Outcome {
    int status = -1;
    QString output;
    QString errors;
};

// Runs systemd-analyze and waits up to 30 seconds for it. An empty runtimeDir or zone leaves the
// inherited variable alone; the changes go to the child's environment only, so the test's own time
// zone stays as it was.
Outcome analyze(const QStringList& arguments, const QString& runtimeDir = {},
                const QString& zone = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!zone.isEmpty()) {
        environment.insert(QStringLiteral("TZ"), zone);
    }
    if (!runtimeDir.isEmpty()) {
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    }
    // Without colour codes in the output, the plain text searches and the pattern for times can
    // match.
    environment.insert(QStringLiteral("SYSTEMD_COLORS"), QStringLiteral("0"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("systemd-analyze"), arguments);
    if (!process.waitForFinished(30000)) {
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// A daily trigger at a time given as HH:mm. The weekdays are a bit mask with Monday as bit 0 and
// Sunday as bit 6, so 0x1f is Monday to Friday and 0x60 the weekend. It asks to run while Tarnwick
// is closed, since timerText leaves out triggers that do not.
Trigger daily(const QString& time, int weekdays, bool catchUp = false) {
    Trigger trigger;
    trigger.kind = Trigger::Kind::daily;
    trigger.time = QTime::fromString(time, QStringLiteral("HH:mm"));
    trigger.weekdays = weekdays;
    trigger.catchUp = catchUp;
    trigger.alsoWhenNotRunning = true;
    return trigger;
}

// A trigger that repeats after an interval, also while Tarnwick is closed; the grid test clears
// that flag on a copy to see the other case.
Trigger every(int interval, Trigger::Unit unit) {
    Trigger trigger;
    trigger.kind = Trigger::Kind::every;
    trigger.interval = interval;
    trigger.unit = unit;
    trigger.alsoWhenNotRunning = true;
    return trigger;
}

// The OnCalendar= values of a timer's text.
QStringList calendars(const QString& timerText) {
    QStringList values;
    for (const QString& line : timerText.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("OnCalendar="))) {
            // "OnCalendar=" is 11 characters long, so the rest of the line is the expression.
            values << line.mid(11);
        }
    }
    return values;
}

// The first `count` times at which systemd, in `zone`, elapses a timer with these calendars
// after `base`, from `systemd-analyze calendar --base-time`.
QList<QDateTime> systemdElapses(const QStringList& expressions, const QDateTime& base,
                                const QString& zone, int count) {
    // The base goes in as seconds since the epoch, which names the same instant in whatever zone
    // the child runs. Each expression gets its own `count` iterations, enough for the merged list
    // even if one expression supplies all of the earliest times.
    const Outcome outcome = analyze(
        QStringList{QStringLiteral("calendar"), QStringLiteral("--iterations=%1").arg(count),
                    QStringLiteral("--base-time=@%1").arg(base.toSecsSinceEpoch())} +
            expressions,
        {}, zone);
    QList<QDateTime> elapses;
    // Reads the UTC line of each iteration rather than the local one, whose wall time can occur
    // twice when clocks go back.
    static const QRegularExpression utc(
        QStringLiteral(R"(\(in UTC\): \w+ (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) UTC)"));
    for (auto it = utc.globalMatch(outcome.output); it.hasNext();) {
        QDateTime when =
            QDateTime::fromString(it.next().captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The parsed value has no zone of its own; this keeps its date and time and declares them
        // UTC.
        when.setTimeZone(QTimeZone::utc());
        elapses << when;
    }
    // The output is grouped by expression, so the times must be sorted before the first ones are
    // taken. A time that two expressions share stays in the list twice.
    std::sort(elapses.begin(), elapses.end());
    return elapses.mid(0, count);
}

// Replaces the file's content. An empty text writes 0 bytes and still counts as success; only a
// negative result is a failure.
bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

} // namespace

// The tests compare the generated text with fixed strings where the exact form matters, and put it
// before systemd-analyze where its meaning matters. They need that program on the PATH, and the
// zone tests need time zone data for the zones they name.
class TestSystemdUnits : public QObject {
    Q_OBJECT

private slots:
    void calendarExpressions_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("weekdays");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("normalized"); // as systemd reads it back
        QTest::newRow("every day") << "23:00" << Trigger::everyDay << "*-*-* 23:00:00"
                                   << "*-*-* 23:00:00";
        QTest::newRow("midnight") << "00:00" << Trigger::everyDay << "*-*-* 00:00:00"
                                  << "*-*-* 00:00:00";
        // Tarnwick lists the days one by one, while systemd writes a run of them back as a range,
        // hence the separate normalized column.
        QTest::newRow("weekdays") << "07:30" << 0x1f << "Mon,Tue,Wed,Thu,Fri *-*-* 07:30:00"
                                  << "Mon..Fri *-*-* 07:30:00";
        QTest::newRow("weekend") << "09:05" << 0x60 << "Sat,Sun *-*-* 09:05:00"
                                 << "Sat,Sun *-*-* 09:05:00";
        QTest::newRow("one day") << "23:59" << 0x04 << "Wed *-*-* 23:59:00"
                                 << "Wed *-*-* 23:59:00";
        // Bits 0, 2 and 6 are Monday, Wednesday and Sunday.
        QTest::newRow("scattered") << "12:00" << (1 | 4 | 64) << "Mon,Wed,Sun *-*-* 12:00:00"
                                   << "Mon,Wed,Sun *-*-* 12:00:00";
    }
    void calendarExpressions() {
        QFETCH(QString, time);
        QFETCH(int, weekdays);
        QFETCH(QString, expression);
        QFETCH(QString, normalized);
        const QString generated = SystemdUnits::calendarExpression(daily(time, weekdays));
        QCOMPARE(generated, expression);
        // The expression goes to systemd as a single argument, spaces included.
        const Outcome outcome = analyze({QStringLiteral("calendar"), generated});
        QVERIFY2(outcome.status == 0, qPrintable(outcome.errors));
        // systemd reads it as it was written, and it has a next time.
        QVERIFY2(outcome.output.contains(QStringLiteral("Normalized form: ") + normalized + '\n'),
                 qPrintable(outcome.output));
        QVERIFY2(outcome.output.contains(QStringLiteral("Next elapse:")),
                 qPrintable(outcome.output));
    }

    void theCheckRefusesABadExpression() {
        // The check above can fail: systemd refuses what is not a calendar time.
        QVERIFY(
            analyze({QStringLiteral("calendar"), QStringLiteral("Mon *-*-* 25:00:00")}).status !=
            0);
    }

    void unitNamesRoundTrip_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("uuid") << "0F8FAD5B-D9CB-469F-A165-70867728950E"
                              << "tarnwick-0F8FAD5B-D9CB-469F-A165-70867728950E";
        // Escaping works on UTF-8 bytes: the space becomes \x20, the slash \x2f, and the ç its two
        // bytes \xc3 and \xa7. The doubled backslashes are C++ notation for single ones.
        QTest::newRow("odd") << "a b/ç"
                             << "tarnwick-a\\x20b\\x2f\\xc3\\xa7";
        QTest::newRow("leading dot") << ".x"
                                     << "tarnwick-\\x2ex";
    }
    // Both directions are checked, because the script's id has to be recovered from a unit's file
    // name whichever of the two suffixes it has.
    void unitNamesRoundTrip() {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QCOMPARE(SystemdUnits::baseName(id), name);
        QCOMPARE(SystemdUnits::scriptIdOf(name + QStringLiteral(".timer")), id);
        QCOMPARE(SystemdUnits::scriptIdOf(name + QStringLiteral(".service")), id);
        // A unit without the "tarnwick-" prefix belongs to something else and gives an empty id.
        QVERIFY(SystemdUnits::scriptIdOf(QStringLiteral("other-") + id + ".timer").isEmpty());
    }

    // Three triggers share one timer here: a daily one that catches up and two intervals that fit
    // no grid.
    void timerLines() {
        const QString text = SystemdUnits::timerText(
            QStringLiteral("ID"), QStringLiteral("Nightly 100%"),
            {daily(QStringLiteral("23:00"), Trigger::everyDay, true),
             every(7, Trigger::Unit::minutes), every(5, Trigger::Unit::hours)});
        const QStringList lines = text.split(QLatin1Char('\n'));
        // A percent sign starts a specifier in a unit file, so one in a script's name has to be
        // doubled.
        QVERIFY(lines.contains(QStringLiteral("Description=Tarnwick: when to run Nightly 100%%")));
        QVERIFY(lines.contains(QStringLiteral("OnCalendar=*-*-* 23:00:00")));
        // Intervals that are no whole part of a minute, an hour or a day count from each run.
        QVERIFY(lines.contains(QStringLiteral("OnActiveSec=420s")));
        // 7 minutes are 420 seconds and 5 hours are 18000. Neither fits a grid, as 60 is no
        // multiple of 7 and 24 no multiple of 5. OnActiveSec counts from the timer's activation,
        // OnUnitActiveSec from the last activation of the unit it starts.
        QVERIFY(lines.contains(QStringLiteral("OnUnitActiveSec=18000s")));
        // Persistent belongs to the timer as a whole, so one trigger with catchUp is enough to set
        // it; systemd applies it to the OnCalendar lines only.
        QVERIFY(lines.contains(QStringLiteral("Persistent=true")));
        QVERIFY(lines.contains(QStringLiteral("Unit=tarnwick-ID.service")));
        // Only the triggers that ask for it.
        Trigger inside = daily(QStringLiteral("08:00"), Trigger::everyDay);
        // With no trigger left to put in it, the timer has no text at all.
        inside.alsoWhenNotRunning = false;
        QVERIFY(
            SystemdUnits::timerText(QStringLiteral("ID"), QStringLiteral("x"), {inside}).isEmpty());
        // The helper leaves catchUp off, and then the line is absent rather than set to false.
        const QString noCatchUp = SystemdUnits::timerText(QStringLiteral("ID"), QStringLiteral("x"),
                                                          {daily("08:00", Trigger::everyDay)});
        QVERIFY(!noCatchUp.contains(QStringLiteral("Persistent")));
    }

    // AccuracySec holds for the whole timer, so an interval among the triggers brings it to 1
    // second even beside a daily time; a timer with daily times alone gets 5 seconds.
    void accuracy() {
        // systemd's default lets a timer run up to a minute late.
        const QString interval = SystemdUnits::timerText(
            QStringLiteral("ID"), QStringLiteral("x"),
            {daily(QStringLiteral("23:00"), 0x7f), every(1, Trigger::Unit::minutes)});
        QVERIFY(interval.split(QLatin1Char('\n')).contains(QStringLiteral("AccuracySec=1s")));
        const QString clock = SystemdUnits::timerText(QStringLiteral("ID"), QStringLiteral("x"),
                                                      {daily(QStringLiteral("23:00"), 0x7f)});
        QVERIFY(clock.split(QLatin1Char('\n')).contains(QStringLiteral("AccuracySec=5s")));
    }

    // An interval that is a whole part of a minute, an hour or a day is a fixed grid, the same
    // for systemd as for Tarnwick, so that its runs do not drift.
    void intervalsOnAGrid_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("expression");
        // "00/2" means from 0 on in steps of 2. The UTC at the end keeps the grid clear of the
        // local zone and its clock changes.
        QTest::newRow("2 s") << 2 << int(Trigger::Unit::seconds) << "*-*-* *:*:00/2 UTC";
        QTest::newRow("1 min") << 1 << int(Trigger::Unit::minutes) << "*-*-* *:00/1:00 UTC";
        QTest::newRow("15 min") << 15 << int(Trigger::Unit::minutes) << "*-*-* *:00/15:00 UTC";
        QTest::newRow("1 h") << 1 << int(Trigger::Unit::hours) << "*-*-* 00/1:00:00 UTC";
        QTest::newRow("6 h") << 6 << int(Trigger::Unit::hours) << "*-*-* 00/6:00:00 UTC";
        // A step of 24 hours leaves one run a day, so the expression has no step.
        QTest::newRow("24 h") << 24 << int(Trigger::Unit::hours) << "*-*-* 00:00:00 UTC";
        // Steps of 7 minutes would start again at each full hour, with only 4 minutes between :56
        // and :00, so there is no grid and no expression.
        QTest::newRow("7 min") << 7 << int(Trigger::Unit::minutes) << "";
        // 90 minutes go into a day 16 times, but are no step within the minute field or the hour
        // field alone, so this too is expected to have no expression.
        QTest::newRow("90 min") << 90 << int(Trigger::Unit::minutes) << "";
        // Longer than a day, so no daily pattern can hold it.
        QTest::newRow("48 h") << 48 << int(Trigger::Unit::hours) << "";
    }
    // Checks the expression first, then that Tarnwick's rule and systemd give the same two next
    // times across a clock change. A gridSeconds of 0 means that the trigger has no grid.
    void intervalsOnAGrid() {
        QFETCH(int, interval);
        QFETCH(int, unit);
        QFETCH(QString, expression);
        const Trigger trigger = every(interval, Trigger::Unit(unit));
        QCOMPARE(SystemdUnits::gridCalendarExpression(trigger), expression);
        Trigger inside = trigger;
        inside.alsoWhenNotRunning = false;
        QCOMPARE(TriggerSchedule::gridSeconds(inside), 0); // counted from its start as before
        if (expression.isEmpty()) {
            // Off the grid there is no expression to hand to systemd, so the row ends here.
            QCOMPARE(TriggerSchedule::gridSeconds(trigger), 0);
            return;
        }
        const QTimeZone zone("America/New_York");
        // 29 seconds before New York's clocks go from 02:00 to 03:00, which is 06:59:31 UTC. For
        // 15 minutes the next times are 07:00 and 07:15 UTC, 03:00 and 03:15 on the local clock.
        // The odd second makes the 2 second grid show as well: its next times end in :32 and :34.
        const QDateTime base(QDate(2027, 3, 14), QTime(1, 59, 31), zone); // before a change
        const QDateTime first = TriggerSchedule::next(trigger, base, zone);
        const QDateTime second = TriggerSchedule::next(trigger, first, zone);
        // The distance is in elapsed seconds, so the hour missing from the local clock must not
        // show in it.
        QCOMPARE(base.secsTo(second) - base.secsTo(first), trigger.intervalSeconds());
        QCOMPARE(systemdElapses({expression}, base, QStringLiteral("America/New_York"), 2),
                 (QList<QDateTime>{first.toUTC(), second.toUTC()}));
    }

    // Around every change of 2027 in each zone, daily times from an hour before the change to
    // an hour and a half after it, every 15 minutes: the next two times from the day before, as
    // the timer's calendars give them to systemd, are Tarnwick's own.
    void nextTimesNearClockChanges_data() {
        QTest::addColumn<QString>("zone");
        // Lord Howe moves its clocks by half an hour, and Havana and Santiago lose the hour after
        // midnight, so the gap is not the same length or at the same time of day everywhere.
        for (const char* zone : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe",
                                 "America/Havana", "America/Santiago"}) {
            QTest::newRow(zone) << QString::fromLatin1(zone);
        }
    }
    void nextTimesNearClockChanges() {
        QFETCH(QString, zone);
        const QTimeZone timeZone(zone.toLatin1());
        QVERIFY(timeZone.isValid());
        const QDateTime yearStart(QDate(2027, 1, 1), QTime(0, 0), timeZone);
        const auto changes = timeZone.transitions(yearStart, yearStart.addYears(1));
        // One change forward and one back; the count of cases at the end rests on this.
        QVERIFY2(changes.size() == 2, qPrintable(QString::number(changes.size())));
        int cases = 0;
        int gapCases = 0;
        int plainDiffers = 0;
        for (const QTimeZone::OffsetData& change : changes) {
            // One second before the change the old offset still holds.
            const int before = timeZone.offsetFromUtc(change.atUtc.addSecs(-1));
            // The old local clock's reading, carried in a UTC value so that adding minutes never
            // jumps over the gap itself. In Berlin the March change is at 01:00 UTC with an offset
            // of 3600 seconds, so this reads 02:00 and the loop tries 01:00 to 03:30.
            const QDateTime wall = change.atUtc.toUTC().addSecs(before); // the clock before
            for (int minutes = -60; minutes <= 90; minutes += 15) {
                const QDateTime local = wall.addSecs(minutes * 60);
                const Trigger trigger =
                    daily(local.time().toString(QStringLiteral("HH:mm")), Trigger::everyDay);
                // Noon of the day before lies clear of the change. It is taken from the date of
                // the time being tried, because near midnight the steps before the change fall on
                // an earlier day.
                const QDateTime base(local.date().addDays(-1), QTime(12, 0), timeZone);
                // For 02:30 in Berlin the base is 27 March at noon: the first time is 28 March
                // 03:30, as 02:30 does not exist that day, and the second is 29 March 02:30.
                const QDateTime first = TriggerSchedule::next(trigger, base, timeZone);
                const QDateTime second = TriggerSchedule::next(trigger, first, timeZone);
                // With the zone and the start of the year passed in, the text can carry extra
                // dated calendars for the days on which the time falls in a gap.
                const QString timer = SystemdUnits::timerText(
                    QStringLiteral("ID"), QStringLiteral("x"), {trigger}, timeZone, yearStart);
                const QList<QDateTime> elapses = systemdElapses(calendars(timer), base, zone, 2);
                // Put together before the checks so that a failure names the zone, the time and
                // both sides' answers.
                const QString what = QStringLiteral("%1 daily %2 from %3: Tarnwick %4, %5; "
                                                    "systemd %6 (%7)")
                                         .arg(zone, trigger.time.toString(), base.toString(),
                                              first.toUTC().toString(), second.toUTC().toString())
                                         .arg(elapses.size() == 2 ? elapses[0].toString() + ", " +
                                                                        elapses[1].toString()
                                                                  : QStringLiteral("nothing"),
                                              calendars(timer).join(QStringLiteral(" | ")));
                QVERIFY2(elapses.size() == 2, qPrintable(what));
                QVERIFY2(elapses[0] == first.toUTC() && elapses[1] == second.toUTC(),
                         qPrintable(what));
                ++cases;
                // The first run shows another clock time than the one asked for only when that
                // time was skipped. A time that occurs twice in autumn keeps its reading and does
                // not count here.
                if (first.toTimeZone(timeZone).time() != trigger.time) { // in the gap
                    ++gapCases;
                    // The same question with the ordinary expression alone, to show what systemd
                    // does without the extra calendars.
                    const QList<QDateTime> plain =
                        systemdElapses({SystemdUnits::calendarExpression(trigger)}, base, zone, 1);
                    // An empty list yields an invalid time, which also counts as different.
                    plainDiffers += plain.value(0) != first.toUTC() ? 1 : 0;
                }
            }
        }
        // From -60 to 90 in steps of 15 are 11 times, for each of the two changes.
        QCOMPARE(cases, 22);
        // The extra calendars are what makes them agree: without them, systemd skips the day.
        QVERIFY(gapCases > 0);
        QCOMPARE(plainDiffers, gapCases);
    }

    // On 28 March 2027 Berlin's clocks go from 02:00 to 03:00, so a daily 02:30 needs one extra
    // calendar at 03:30 that day, the hour of the change added.
    void gapDaysFollowTheWeekdays() {
        const QTimeZone berlin("Europe/Berlin");
        const QDateTime from(QDate(2027, 1, 1), QTime(0, 0), berlin);
        // 28 March 2027 is a Sunday.
        QCOMPARE(SystemdUnits::gapCalendarExpressions(daily("02:30", 0x7f), berlin, from, 1),
                 QStringList{"2027-03-28 03:30:00"});
        // Monday to Friday leaves that Sunday out, so nothing has to be made up for.
        QVERIFY(
            SystemdUnits::gapCalendarExpressions(daily("02:30", 0x1f), berlin, from, 1).isEmpty());
        // 03:00 is the first time after the gap and exists, so the ordinary expression covers it.
        QVERIFY(
            SystemdUnits::gapCalendarExpressions(daily("03:00", 0x7f), berlin, from, 1).isEmpty());
        // 02:00 is the first time that is skipped and counts as in the gap. Berlin has one such
        // day a year, hence ten dates for 10.
        QCOMPARE(
            SystemdUnits::gapCalendarExpressions(daily("02:00", 0x7f), berlin, from, 10).size(),
            10);
    }

    void execWordsKeepTheirText_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/usr/bin/tarnwick"
                               << "\"/usr/bin/tarnwick\"";
        QTest::newRow("space") << "/opt/my apps/t"
                               << "\"/opt/my apps/t\"";
        // Inside the quotes systemd would still expand %h and $HOME, so both signs are doubled to
        // stand for themselves.
        QTest::newRow("specifier") << "/a%h"
                                   << "\"/a%%h\"";
        QTest::newRow("variable") << "/a$HOME"
                                  << "\"/a$$HOME\"";
        // The quote and the backslash each get a backslash in front; unescaped, the quote would
        // end the word early.
        QTest::newRow("quote and backslash") << "/a\"b\\c"
                                             << "\"/a\\\"b\\\\c\"";
    }
    void execWordsKeepTheirText() {
        QFETCH(QString, word);
        QFETCH(QString, quoted);
        QCOMPARE(SystemdUnits::execWord(word), quoted);
    }

    // The units as written, with programs in folders whose names need every kind of quoting,
    // pass systemd's own check as user units (no running systemd is needed for it).
    void unitsPassVerify_data() {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<bool>("throughEnv");
        QTest::newRow("plain") << "bin" << false;
        QTest::newRow("specifiers and variables") << "my apps %h $HOME" << false;
        // Percent and dollar signs need only doubling, but for a program path with a quote and a
        // backslash the service is expected to go through /usr/bin/env.
        QTest::newRow("quote and backslash") << "a \"q\" b\\c" << true;
    }
    void unitsPassVerify() {
        QFETCH(QString, folderName);
        QFETCH(bool, throughEnv);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        // A runtime directory is meant to be open to its owner alone.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString folder = dir.filePath(folderName);
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/tarnwick");
        // The link gives verify an executable at the awkward path; the program is not run.
        QVERIFY(QFile::link(QStringLiteral("/bin/true"), program));
        const QString id = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
        // Both files need the name that baseName gives, because the timer refers to its service by
        // it in its Unit= line.
        const QString base = dir.filePath(SystemdUnits::baseName(id));
        // A backslash at the end of a line joins the next one to it in a unit file, so this name
        // would swallow the following line if it were written as it is.
        QVERIFY(writeFile(base + ".timer",
                          SystemdUnits::timerText(id, QStringLiteral("Back up 50% \\"),
                                                  {daily(QStringLiteral("02:30"), 0x1f, true),
                                                   every(15, Trigger::Unit::minutes)})));
        // A line break in the name would end its line in the unit and leave "now" as a line of its
        // own.
        const QString service =
            SystemdUnits::serviceText(id, QStringLiteral("Back up\nnow"), program);
        QVERIFY(writeFile(base + ".service", service));
        QCOMPARE(service.contains(QStringLiteral("ExecCondition=/usr/bin/env ")), throughEnv);
        // Timer and service are checked together, with the private runtime folder in place of the
        // session's.
        const Outcome outcome = analyze({QStringLiteral("verify"), QStringLiteral("--user"),
                                         base + ".timer", base + ".service"},
                                        runtime);
        QVERIFY2(outcome.status == 0, qPrintable(outcome.errors + service));
        // Not even a warning (an unknown key, a bad escape) is printed.
        QVERIFY2(outcome.errors.trimmed().isEmpty(), qPrintable(outcome.errors));

        // The check catches a program that is not there.
        QVERIFY(QFile::remove(program));
        // Through env the unit's own program is /usr/bin/env, which is still there, so verify has
        // nothing to report about the removed link.
        if (!throughEnv) {
            const Outcome missing = analyze(
                {QStringLiteral("verify"), QStringLiteral("--user"), base + ".service"}, runtime);
            QVERIFY(missing.status != 0);
            QVERIFY2(missing.errors.contains(QStringLiteral("not executable")),
                     qPrintable(missing.errors));
        }
    }
};

// Needs no display: the application object is a QCoreApplication.
QTEST_GUILESS_MAIN(TestSystemdUnits)
#include "tst_systemdunits.moc"
