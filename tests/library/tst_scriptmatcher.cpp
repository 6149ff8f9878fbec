/*
 * Checks how a query selects and orders scripts, and how the run statistics behind that order are
 * counted and saved. The ranking test builds a library of six scripts, records the runs its row
 * asks for, and gives the matcher a function from script id to frecency. Match quality decides
 * first, frecency among equals, and library order among those still equal. The other tests use
 * RunStatistics alone; two of them give it a file and read that back with a second object.
 */
#include "RunStatistics.h"
#include "ScriptMatcher.h"
#include "TestEnvironment.h"

#include <QFile>

namespace {

struct Entry {
    QString name;
    QString category;
    QString content;
};

// Keeps the order of the entries: it is the library order that the expected lists rely on for
// ties.
ScriptList library(const QList<Entry>& entries) {
    ScriptList scripts;
    for (const Entry& entry : entries) {
        ScriptPtr script = Script::create(entry.name, entry.content, false);
        script->setCategory(entry.category);
        scripts.append(script);
    }
    return scripts;
}

QStringList names(const QList<ScriptMatcher::Match>& matches) {
    QStringList out;
    for (const auto& match : matches) {
        out << match.script->name();
    }
    return out;
}

} // namespace

class TestScriptMatcher : public QObject {
    Q_OBJECT
private slots:
    void ranking_data() {
        QTest::addColumn<QString>("query");
        // Runs per script name ("name=runs"), all today.
        QTest::addColumn<QStringList>("runs");
        QTest::addColumn<QStringList>("expected");

        // The two runs put Deploy site first; the other five have none and stay in library order.
        QTest::newRow("empty query: every script, most run first, then library order")
            << "" << QStringList{"Deploy site=2"}
            << QStringList{"Deploy site", "Backup home", "backup-db",
                           "Clean tmp",   "Net check",   "Build docs"};
        QTest::newRow("two equal prefixes: library order")
            << "backup" << QStringList{} << QStringList{"Backup home", "backup-db"};
        QTest::newRow("equal quality: the script run more often first")
            << "backup" << QStringList{"backup-db=3", "Backup home=1"}
            << QStringList{"backup-db", "Backup home"};
        QTest::newRow("case folded away")
            << "BACKUP HOME" << QStringList{} << QStringList{"Backup home"};
        // Clean tmp begins with c and has an e after it, which outweighs the five runs of Net
        // check. backup-db has no e in its name and is found by its category, Maintenance, which
        // ends in "ce", so it comes last.
        QTest::newRow("scattered from the first letter before scattered elsewhere")
            << "ce" << QStringList{"Net check=5"}
            << QStringList{"Clean tmp", "Net check", "Backup home", "backup-db"};
        QTest::newRow("initials") << "bh" << QStringList{} << QStringList{"Backup home"};
        // "net" is in the name Net check, in the category Network of Build docs, and in the
        // comment inside Clean tmp. Nine runs do not lift a weaker kind of match.
        QTest::newRow("name before category before content")
            << "net" << QStringList{"Clean tmp=9", "Build docs=9"}
            << QStringList{"Net check", "Build docs", "Clean tmp"};
        QTest::newRow("two words of one name")
            << "net check" << QStringList{"Net check=0"} << QStringList{"Net check"};
        QTest::newRow("scattered letters of the name")
            << "dplst" << QStringList{} << QStringList{"Deploy site"};
        // The letters do occur in this order in "rsync", but content is searched for the whole
        // word only.
        QTest::newRow("content never matches scattered letters")
            << "rsyc" << QStringList{} << QStringList{};
        QTest::newRow("content substring")
            << "rsync" << QStringList{} << QStringList{"Backup home"};
        // Both backup scripts have the first word, but "db" is found in backup-db alone.
        QTest::newRow("every word must match somewhere")
            << "backup db" << QStringList{} << QStringList{"backup-db"};
        QTest::newRow("a word matching nothing drops all")
            << "backup zzz" << QStringList{} << QStringList{};
        QTest::newRow("category by its name")
            << "maint" << QStringList{} << QStringList{"backup-db", "Clean tmp"};
    }

    void ranking() {
        QFETCH(QString, query);
        QFETCH(QStringList, runs);
        QFETCH(QStringList, expected);
        const ScriptList scripts = library({
            {"Backup home", "", "#!/bin/sh\nrsync -a ~ /mnt/backup\n"},
            {"backup-db", "Maintenance", "pg_dump"},
            {"Clean tmp", "Maintenance", "find /tmp -delete # after the net is up"},
            {"Net check", "", "ping -c1 example.org"},
            {"Build docs", "Network", "make docs"},
            {"Deploy site", "Web", "scp -r site host:"},
        });
        // The braces matter: with QString() in their place this line would declare a function.
        RunStatistics statistics(QString{});
        // One time serves for recording and scoring, so every run has age zero and the result does
        // not depend on how long the test takes.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QString& run : runs) {
            // Splits at the first equals sign: "Deploy site=2" gives the name "Deploy site" and
            // the count 2.
            const QString name = run.section('=', 0, 0);
            const int count = run.section('=', 1).toInt();
            for (const ScriptPtr& script : scripts) {
                if (script->name() == name) {
                    for (int i = 0; i < count; ++i) {
                        statistics.recordStart(script->id(), now);
                    }
                }
            }
        }
        const ScriptMatcher matcher(scripts);
        const auto matches =
            matcher.match(query, [&](const QString& id) { return statistics.frecency(id, now); });
        QCOMPARE(names(matches), expected);
    }

    void recencyWeighsRuns() {
        RunStatistics statistics(QString{});
        const QDateTime now = QDateTime::currentDateTimeUtc();
        statistics.recordStart("old", now.addDays(-30));
        statistics.recordStart("old", now.addDays(-30));
        statistics.recordStart("new", now);
        // Two runs a month ago count less than one today.
        QVERIFY(statistics.frecency("new", now) > statistics.frecency("old", now));
        QCOMPARE(statistics.frecency("never", now), 0.0);
        // Asking for five gives two, since only two ids have run, and "old" appears once in spite
        // of its two runs.
        QCOMPARE(statistics.mostRecent(5), (QStringList{"new", "old"}));
    }

    void statisticsPersist() {
        TestEnvironment env;
        const QString path = env.path("RunStatistics.json");
        const QDateTime when = QDateTime::fromString("2026-03-01T10:00:00.000Z", Qt::ISODateWithMs);
        {
            // The block destroys this object before the path is read again. There is no
            // waitForWrites(), so the file must be complete by then.
            RunStatistics statistics(path);
            statistics.recordStart("A", when);
            statistics.recordEnd("A", false);
            statistics.recordStart("B", when.addSecs(60));
        }
        RunStatistics reloaded(path);
        QCOMPARE(reloaded.entry("A")->runCount, 1);
        QCOMPARE(reloaded.entry("A")->lastRun, when);
        QCOMPARE(reloaded.entry("A")->lastSucceeded, std::optional<bool>(false));
        // B was started but never ended, so it has no result, which is not the same as the failure
        // recorded for A.
        QCOMPARE(reloaded.entry("B")->lastSucceeded, std::optional<bool>());
        QCOMPARE(reloaded.mostRecent(1), QStringList{"B"});
        QVERIFY(!reloaded.entry("C"));
    }

    // The text breaks off in the middle, so nothing can be loaded from it. Statistics start empty,
    // and the damaged bytes must survive under another name when the next run is saved.
    void damagedFileIsSetAsideNotOverwritten() {
        TestEnvironment env;
        const QString path = env.path("RunStatistics.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"version\":1,\"scripts\":{\"A\":");
        file.close();
        RunStatistics statistics(path);
        QVERIFY(!statistics.entry("A"));
        statistics.recordStart("B", QDateTime::currentDateTimeUtc());
        // Writes finish in the background, so both files are examined only after this.
        statistics.waitForWrites();
        QVERIFY(!statistics.setAsidePath().isEmpty());
        QFile aside(statistics.setAsidePath());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), QByteArray("{\"version\":1,\"scripts\":{\"A\":"));
        QCOMPARE(RunStatistics(path).entry("B")->runCount, 1);
    }
};

QTEST_GUILESS_MAIN(TestScriptMatcher)
#include "tst_scriptmatcher.moc"
