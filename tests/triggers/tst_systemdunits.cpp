// The systemd units of the triggers that run while Tarnwick is closed: every calendar expression
// read back by `systemd-analyze calendar`, the units passed by `systemd-analyze verify --user`,
// and the names and quoting they use.
#include "SystemdUnits.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Outcome {
    int status = -1;
    QString output;
    QString errors;
};

Outcome analyze(const QStringList& arguments, const QString& runtimeDir = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!runtimeDir.isEmpty()) {
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    }
    environment.insert(QStringLiteral("SYSTEMD_COLORS"), QStringLiteral("0"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("systemd-analyze"), arguments);
    if (!process.waitForFinished(30000)) {
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

Trigger daily(const QString& time, int weekdays, bool catchUp = false) {
    Trigger trigger;
    trigger.kind = Trigger::Kind::daily;
    trigger.time = QTime::fromString(time, QStringLiteral("HH:mm"));
    trigger.weekdays = weekdays;
    trigger.catchUp = catchUp;
    trigger.alsoWhenNotRunning = true;
    return trigger;
}

Trigger every(int interval, Trigger::Unit unit) {
    Trigger trigger;
    trigger.kind = Trigger::Kind::every;
    trigger.interval = interval;
    trigger.unit = unit;
    trigger.alsoWhenNotRunning = true;
    return trigger;
}

bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

} // namespace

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
        QTest::newRow("weekdays") << "07:30" << 0x1f << "Mon,Tue,Wed,Thu,Fri *-*-* 07:30:00"
                                  << "Mon..Fri *-*-* 07:30:00";
        QTest::newRow("weekend") << "09:05" << 0x60 << "Sat,Sun *-*-* 09:05:00"
                                 << "Sat,Sun *-*-* 09:05:00";
        QTest::newRow("one day") << "23:59" << 0x04 << "Wed *-*-* 23:59:00"
                                 << "Wed *-*-* 23:59:00";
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
        QTest::newRow("odd") << "a b/ç"
                             << "tarnwick-a\\x20b\\x2f\\xc3\\xa7";
        QTest::newRow("leading dot") << ".x"
                                     << "tarnwick-\\x2ex";
    }
    void unitNamesRoundTrip() {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QCOMPARE(SystemdUnits::baseName(id), name);
        QCOMPARE(SystemdUnits::scriptIdOf(name + QStringLiteral(".timer")), id);
        QCOMPARE(SystemdUnits::scriptIdOf(name + QStringLiteral(".service")), id);
        QVERIFY(SystemdUnits::scriptIdOf(QStringLiteral("other-") + id + ".timer").isEmpty());
    }

    void timerLines() {
        const QString text = SystemdUnits::timerText(
            QStringLiteral("ID"), QStringLiteral("Nightly 100%"),
            {daily(QStringLiteral("23:00"), Trigger::everyDay, true),
             every(15, Trigger::Unit::minutes), every(2, Trigger::Unit::hours)});
        const QStringList lines = text.split(QLatin1Char('\n'));
        QVERIFY(lines.contains(QStringLiteral("Description=Tarnwick: when to run Nightly 100%%")));
        QVERIFY(lines.contains(QStringLiteral("OnCalendar=*-*-* 23:00:00")));
        QVERIFY(lines.contains(QStringLiteral("OnActiveSec=900s")));
        QVERIFY(lines.contains(QStringLiteral("OnUnitActiveSec=7200s")));
        QVERIFY(lines.contains(QStringLiteral("Persistent=true")));
        QVERIFY(lines.contains(QStringLiteral("Unit=tarnwick-ID.service")));
        // Only the triggers that ask for it.
        Trigger inside = daily(QStringLiteral("08:00"), Trigger::everyDay);
        inside.alsoWhenNotRunning = false;
        QVERIFY(
            SystemdUnits::timerText(QStringLiteral("ID"), QStringLiteral("x"), {inside}).isEmpty());
        const QString noCatchUp = SystemdUnits::timerText(QStringLiteral("ID"), QStringLiteral("x"),
                                                          {daily("08:00", Trigger::everyDay)});
        QVERIFY(!noCatchUp.contains(QStringLiteral("Persistent")));
    }

    void execWordsKeepTheirText_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/usr/bin/tarnwick"
                               << "\"/usr/bin/tarnwick\"";
        QTest::newRow("space") << "/opt/my apps/t"
                               << "\"/opt/my apps/t\"";
        QTest::newRow("specifier") << "/a%h"
                                   << "\"/a%%h\"";
        QTest::newRow("variable") << "/a$HOME"
                                  << "\"/a$$HOME\"";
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
        QTest::newRow("quote and backslash") << "a \"q\" b\\c" << true;
    }
    void unitsPassVerify() {
        QFETCH(QString, folderName);
        QFETCH(bool, throughEnv);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString folder = dir.filePath(folderName);
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/tarnwick");
        QVERIFY(QFile::link(QStringLiteral("/bin/true"), program));
        const QString id = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
        const QString base = dir.filePath(SystemdUnits::baseName(id));
        QVERIFY(writeFile(base + ".timer",
                          SystemdUnits::timerText(id, QStringLiteral("Back up 50% \\"),
                                                  {daily(QStringLiteral("02:30"), 0x1f, true),
                                                   every(15, Trigger::Unit::minutes)})));
        const QString service =
            SystemdUnits::serviceText(id, QStringLiteral("Back up\nnow"), program);
        QVERIFY(writeFile(base + ".service", service));
        QCOMPARE(service.contains(QStringLiteral("ExecStart=/usr/bin/env ")), throughEnv);
        const Outcome outcome = analyze({QStringLiteral("verify"), QStringLiteral("--user"),
                                         base + ".timer", base + ".service"},
                                        runtime);
        QVERIFY2(outcome.status == 0, qPrintable(outcome.errors + service));
        // Not even a warning (an unknown key, a bad escape) is printed.
        QVERIFY2(outcome.errors.trimmed().isEmpty(), qPrintable(outcome.errors));

        // The check catches a program that is not there.
        QVERIFY(QFile::remove(program));
        if (!throughEnv) {
            const Outcome missing = analyze(
                {QStringLiteral("verify"), QStringLiteral("--user"), base + ".service"}, runtime);
            QVERIFY(missing.status != 0);
            QVERIFY2(missing.errors.contains(QStringLiteral("not executable")),
                     qPrintable(missing.errors));
        }
    }
};

QTEST_GUILESS_MAIN(TestSystemdUnits)
#include "tst_systemdunits.moc"
