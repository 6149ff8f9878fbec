/*
 * Checks LocalTimes::of() against QDateTime::toLocalTime() in six time zones, at 288 quarter-hour
 * steps from each of six starting days. TZ selects the zone for the whole process, so it is set
 * before the LocalTimes object is made and removed after each row.
 */
#include "LocalTimes.h"

#include <QtTest>
#include <ctime>

// The cached time zone gives the local times the C library gives, across changes of offset.
class TestLocalTimes : public QObject {
    Q_OBJECT

private slots:
    // Without this, the last row's zone would stay in force for whatever runs next in the process.
    void cleanup() {
        qunsetenv("TZ");
        ::tzset();
    }

    void asTheSystemConverts_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
        QTest::newRow("New York") << QByteArray("America/New_York");
        QTest::newRow("Kolkata, half hours") << QByteArray("Asia/Kolkata");
        QTest::newRow("Lord Howe, half an hour of summer time")
            << QByteArray("Australia/Lord_Howe");
        QTest::newRow("a rule, not a name") << QByteArray("EST5EDT,M3.2.0,M11.1.0");
    }
    void asTheSystemConverts() {
        QFETCH(QByteArray, zone);
        qputenv("TZ", zone);
        ::tzset();
        const LocalTimes local;
        // Every quarter of an hour over days around both changes of summer time.
        for (const QDate day : {QDate(2026, 3, 7), QDate(2026, 3, 27), QDate(2026, 10, 24),
                                QDate(2026, 10, 31), QDate(2026, 4, 4), QDate(2026, 11, 1)}) {
            const QDateTime begin(day, QTime(0, 0), Qt::UTC);
            for (int minutes = 0; minutes < 3 * 24 * 60; minutes += 15) {
                // The odd 123 ms show that fractions of a second survive the conversion.
                const QDateTime time = begin.addSecs(minutes * 60).addMSecs(123);
                const QDateTime expected = time.toLocalTime();
                const QDateTime shown = local.of(time);
                // A plain local time prints no offset in ISO form, so the expected one is given
                // its offset explicitly. In Kolkata, 00:00:00.123 UTC must read
                // 05:30:00.123+05:30.
                QCOMPARE(
                    shown.toString(Qt::ISODateWithMs),
                    expected.toOffsetFromUtc(expected.offsetFromUtc()).toString(Qt::ISODateWithMs));
                QCOMPARE(shown.toString("yyyy-MM-dd HH:mm:ss"),
                         expected.toString("yyyy-MM-dd HH:mm:ss"));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestLocalTimes)
#include "tst_localtimes.moc"
