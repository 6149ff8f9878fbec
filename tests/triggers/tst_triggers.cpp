// Triggers in the run options: what the file keeps and refuses, and when a timed one is due.
#include "ScriptOptions.h"
#include "Trigger.h"
#include "TriggerSchedule.h"

#include <QtTest>

namespace {

// A fixed zone with daylight saving keeps the results apart from the machine's own zone and gives
// the tests below a skipped hour in spring and a repeated one in autumn.
const QTimeZone berlin("Europe/Berlin");

// Parses the text as machine-local time, then swaps the zone while keeping the clock reading:
// "2027-01-04 09:00" becomes 09:00 in Berlin and is not converted. Text that does not fit the
// pattern gives an invalid time.
QDateTime berlinTime(const QString& text) {
    QDateTime local = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
    local.setTimeZone(berlin);
    return local;
}

// The weekdays are a bit mask that starts with Monday as 1, so Friday is 16, and Saturday with
// Sunday is 32 + 64 = 0x60. The time needs two-digit hours to fit the pattern.
Trigger daily(const QString& time, int weekdays) {
    Trigger trigger;
    trigger.kind = Trigger::Kind::daily;
    trigger.time = QTime::fromString(time, QStringLiteral("HH:mm"));
    trigger.weekdays = weekdays;
    return trigger;
}

} // namespace

class TestTriggers : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. Without zone data on the machine each time comparison would fail
    // in a confusing way, so the cause is reported here first.
    void initTestCase() { QVERIFY(berlin.isValid()); }

    // Decodes a file with one trigger of each kind, checks the values, then encodes and decodes
    // again. The second decode is what shows that encode() drops nothing.
    void roundTripKeepsEveryKind() {
        const QByteArray text = R"([{"id": "A", "triggers": [
            {"kind": "every", "interval": 15, "unit": "minutes", "catchUp": true},
            {"kind": "daily", "time": "23:00", "weekdays": ["mon", "fri"],
             "alsoWhenNotRunning": true, "later": [1]},
            {"kind": "login"}, {"kind": "wake"}, {"kind": "path", "path": "~/in"}]}])";
        AppError error;
        // The result is empty when the text is refused, and the reason is then in error. The check
        // has to come before front() is used.
        const auto decoded = ScriptOptions::decode(text, &error);
        QVERIFY2(decoded, qPrintable(error.failureReason));
        const std::vector<Trigger>& triggers = decoded->front().triggers;
        QCOMPARE(triggers.size(), size_t(5));
        // 15 minutes times 60 gives 900 seconds.
        QCOMPARE(triggers[0].intervalSeconds(), 900);
        QVERIFY(triggers[0].catchUp);
        QVERIFY(!triggers[0].alsoWhenNotRunning);
        QCOMPARE(triggers[1].time, QTime(23, 0));
        // Monday is bit 0 and Friday bit 4, so the mask is 1 + 16 = 17.
        QCOMPARE(triggers[1].weekdays, 1 | 16);
        QVERIFY(triggers[1].alsoWhenNotRunning);
        // The leading ~ stands for the home folder and is replaced when the path is asked for
        // through expandedPath().
        QCOMPARE(triggers[4].expandedPath(), QDir::homePath() + QStringLiteral("/in"));
        QCOMPARE(triggers[0].describe(), QStringLiteral("Every 15 minutes"));
        QCOMPARE(triggers[1].describe(), QStringLiteral("Daily at 23:00 (Mon, Fri)"));
        QCOMPARE(decoded->front().summary(), QStringLiteral("5 triggers"));
        const auto again = ScriptOptions::decode(ScriptOptions::encode(*decoded), &error);
        QVERIFY(again);
        QCOMPARE(again->front().triggers, triggers);
        // "later" is no key the decoder knows. It is kept in unknown and written back, so saving
        // the options does not lose what something else put in the file.
        QCOMPARE(again->front().triggers[1].unknown.at("later"), nlohmann::json::array({1}));
    }

    // Each row breaks one rule and names a part of the expected message. The number is 2 because
    // refusedTriggers() puts a valid trigger in front.
    void refusedTriggers_data() {
        QTest::addColumn<QByteArray>("trigger");
        QTest::addColumn<QString>("reason");
        QTest::newRow("zero interval") << QByteArray(R"({"kind": "every", "interval": 0})")
                                       << "trigger 2: \"interval\" is not a whole number above 0";
        QTest::newRow("no interval")
            << QByteArray(R"({"kind": "every"})") << "trigger 2: no \"interval\"";
        // The interval is valid here, so that the unit is the one thing left to refuse.
        QTest::newRow("bad unit") << QByteArray(
                                         R"({"kind": "every", "interval": 3, "unit": "days"})")
                                  << "trigger 2: \"unit\" is not one of seconds, minutes, hours";
        QTest::newRow("time 24:00") << QByteArray(R"({"kind": "daily", "time": "24:00"})")
                                    << "trigger 2: \"time\" is not HH:MM";
        // A real time of day, but with a one-digit hour: the form is held to HH:MM, not just the
        // value.
        QTest::newRow("time 7:00") << QByteArray(R"({"kind": "daily", "time": "7:00"})")
                                   << "trigger 2: \"time\" is not HH:MM";
        // An empty list is well formed, yet no day could ever match it, so it is refused instead
        // of giving a trigger that never runs.
        QTest::newRow("no weekday")
            << QByteArray(R"({"kind": "daily", "time": "07:00", "weekdays": []})")
            << "trigger 2: Choose at least one weekday.";
        QTest::newRow("bad weekday")
            << QByteArray(R"({"kind": "daily", "time": "07:00", "weekdays": ["mo"]})")
            << "trigger 2: \"weekdays\" is not a list of mon … sun";
        QTest::newRow("relative path") << QByteArray(R"({"kind": "path", "path": "in"})")
                                       << "trigger 2: The path must start with / or ~/.";
        // A single blank counts as no path at all: the message asks for a path and does not
        // complain about how it starts.
        QTest::newRow("empty path") << QByteArray(R"({"kind": "path", "path": " "})")
                                    << "trigger 2: Give a file or folder to watch.";
        // Only the beginning of the message is given, which is enough because the test looks for
        // contained text.
        QTest::newRow("unknown kind") << QByteArray(R"({"kind": "cron"})")
                                      << "trigger 2: \"kind\" is not one of every, daily";
        // Text is not turned into a truth value: "yes" is refused, not read as true.
        QTest::newRow("catch-up text")
            << QByteArray(R"({"kind": "every", "interval": 1, "catchUp": "yes"})")
            << "trigger 2: \"catchUp\" is not true or false";
    }
    void refusedTriggers() {
        QFETCH(QByteArray, trigger);
        QFETCH(QString, reason);
        // The valid login trigger comes first, so the bad one must be reported as number 2, which
        // shows that the count starts at 1.
        const QByteArray text =
            R"([{"id": "A", "triggers": [{"kind": "login"}, )" + trigger + "]}]";
        AppError error;
        // One bad trigger refuses the whole text; the valid login trigger beside it is not
        // returned on its own.
        QVERIFY(!ScriptOptions::decode(text, &error));
        QVERIFY2(error.failureReason.contains(reason), qPrintable(error.failureReason));
    }

    // Both times are Berlin wall clock. The offset in seconds is needed as well, 3600 in winter
    // and 7200 in summer, because the clock reading alone cannot tell the two 02:30s of the autumn
    // change apart.
    void nextTime_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("weekdays");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("expected"); // Berlin wall clock
        QTest::addColumn<int>("expectedOffset");
        // 2027-01-04 is a Monday.
        QTest::newRow("later today") << "23:00" << Trigger::everyDay << "2027-01-04 09:00"
                                     << "2027-01-04 23:00" << 3600;
        // The result must lie strictly after the given time. If "now" counted, a trigger that has
        // just run at 09:00 would be due again at once.
        QTest::newRow("exactly now is the next day")
            << "09:00" << Trigger::everyDay << "2027-01-04 09:00"
            << "2027-01-05 09:00" << 3600;
        // The mask holds Monday and Friday. Monday's 07:30 passed half an hour ago, so the next
        // match is Friday, four days on.
        QTest::newRow("skips to Friday") << "07:30" << (1 | 16) << "2027-01-04 08:00"
                                         << "2027-01-08 07:30" << 3600;
        // With Monday alone and its time already past, the search has to reach the same weekday
        // seven days later, not stop after the six days in between.
        QTest::newRow("week wraps to Monday") << "07:30" << 1 << "2027-01-04 08:00"
                                              << "2027-01-11 07:30" << 3600;
        // 0x60 is Saturday and Sunday; 6 January 2027 is a Wednesday, so Saturday the 9th comes
        // first.
        QTest::newRow("weekend only") << "10:00" << 0x60 << "2027-01-06 12:00"
                                      << "2027-01-09 10:00" << 3600;
        QTest::newRow("month end") << "00:05" << Trigger::everyDay << "2027-01-31 23:00"
                                   << "2027-02-01 00:05" << 3600;
        QTest::newRow("February end") << "12:00" << Trigger::everyDay << "2027-02-28 13:00"
                                      << "2027-03-01 12:00" << 3600;
        QTest::newRow("leap day") << "12:00" << Trigger::everyDay << "2028-02-28 13:00"
                                  << "2028-02-29 12:00" << 3600;
        QTest::newRow("year end") << "08:00" << Trigger::everyDay << "2027-12-31 09:00"
                                  << "2028-01-01 08:00" << 3600;
        // Spring forward on 2027-03-28: 02:00 becomes 03:00.
        QTest::newRow("spring gap shifted") << "02:30" << Trigger::everyDay << "2027-03-27 03:00"
                                            << "2027-03-28 03:30" << 7200;
        // The shift out of the gap holds for that one day: the day after is back at 02:30, not
        // 03:30.
        QTest::newRow("spring after gap") << "02:30" << Trigger::everyDay << "2027-03-28 04:00"
                                          << "2027-03-29 02:30" << 7200;
        // Midnight is still at +1 hour and 08:00 at +2, so only seven hours lie between them.
        // Adding eight hours to midnight would give 09:00.
        QTest::newRow("spring day normal time")
            << "08:00" << Trigger::everyDay << "2027-03-28 00:00"
            << "2027-03-28 08:00" << 7200;
        // Fall back on 2027-10-31: 03:00 becomes 02:00; 02:30 happens twice.
        QTest::newRow("fall first 02:30") << "02:30" << Trigger::everyDay << "2027-10-30 12:00"
                                          << "2027-10-31 02:30" << 7200;
        // The reverse of the spring case: nine real hours lie between midnight and 08:00, and
        // adding eight would give 07:00.
        QTest::newRow("fall day 08:00") << "08:00" << Trigger::everyDay << "2027-10-31 00:00"
                                        << "2027-10-31 08:00" << 3600;
    }
    void nextTime() {
        QFETCH(QString, time);
        QFETCH(int, weekdays);
        QFETCH(QString, after);
        QFETCH(QString, expected);
        QFETCH(int, expectedOffset);
        const QDateTime next =
            TriggerSchedule::next(daily(time, weekdays), berlinTime(after), berlin);
        QVERIFY(next.isValid());
        QCOMPARE(next.toTimeZone(berlin).toString(QStringLiteral("yyyy-MM-dd HH:mm")), expected);
        // Checked on the returned value itself, before any conversion, so next() has to hand back
        // a time that carries Berlin's offset.
        QCOMPARE(next.offsetFromUtc(), expectedOffset);
    }

    // The 02:30 of the fall-back day runs once: after the first one, the next is a day later,
    // not the second 02:30 an hour on.
    void fallBackRunsOnce() {
        const Trigger trigger = daily(QStringLiteral("02:30"), Trigger::everyDay);
        const QDateTime first =
            TriggerSchedule::next(trigger, berlinTime("2027-10-30 12:00"), berlin);
        // The first 02:30 is still summer time, two hours ahead of UTC, hence 00:30 UTC. The
        // comparison is in UTC because both 02:30s look the same on the wall clock.
        QCOMPARE(first.toUTC(), QDateTime(QDate(2027, 10, 31), QTime(0, 30), Qt::UTC));
        const QDateTime second = TriggerSchedule::next(trigger, first, berlin);
        // 02:30 in winter time is 01:30 UTC, which makes the step from the first run 25 hours.
        QCOMPARE(second.toUTC(), QDateTime(QDate(2027, 11, 1), QTime(1, 30), Qt::UTC));
        // Counting from the repeated hour (after the clock went back) skips it as well.
        const QDateTime fromRepeat = TriggerSchedule::next(trigger, first.addSecs(1800), berlin);
        // Half an hour after the first 02:30 the clock shows 02:00 again, so the second 02:30
        // seems to lie ahead. It must still be passed over.
        QCOMPARE(fromRepeat, second);
    }

    void everyCountsFromTheLastRun() {
        Trigger trigger;
        trigger.kind = Trigger::Kind::every;
        trigger.interval = 2;
        trigger.unit = Trigger::Unit::hours;
        // Across the spring gap, an interval is real time, not wall time.
        const QDateTime from = berlinTime("2027-03-28 01:30");
        const QDateTime next = TriggerSchedule::next(trigger, from, berlin);
        // 01:30 at +1 hour plus 7200 seconds is 04:30 at +2: the clock moves three hours while two
        // go by.
        QCOMPARE(from.secsTo(next), 7200);
        QCOMPARE(next.toTimeZone(berlin).time(), QTime(4, 30));
        // The decoder refuses a zero interval, but a trigger can also be built in code. An invalid
        // time is expected then, not one equal to the start, which would be due without end.
        trigger.interval = 0;
        QVERIFY(!TriggerSchedule::next(trigger, from, berlin).isValid());
    }

    // The rows are read against Monday 4 January 2027, 10:00. The wording depends on the calendar
    // day: the same date, the next one, a weekday name for a near day, a date further off.
    void describesTheNextTime_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("text");
        QTest::newRow("today") << "2027-01-04 23:00"
                               << "today 23:00";
        QTest::newRow("tomorrow") << "2027-01-05 07:30"
                                  << "tomorrow 07:30";
        QTest::newRow("this week") << "2027-01-08 09:00"
                                   << "Fri 09:00";
        // Eight days ahead is a Tuesday, and "Tue" alone would be taken for the day after now, so
        // the date is given.
        QTest::newRow("later") << "2027-01-12 09:00"
                               << "12 Jan 09:00";
    }
    void describesTheNextTime() {
        QFETCH(QString, when);
        QFETCH(QString, text);
        QCOMPARE(
            TriggerSchedule::describeNext(berlinTime(when), berlinTime("2027-01-04 10:00"), berlin),
            text);
    }
};

// Supplies a main() with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestTriggers)
#include "tst_triggers.moc"
