/*
 * Pins down how ScriptMatcher orders scripts for a typed query and which letters of a name it
 * marks, and how RunStatistics weighs, stores and protects the run counts that feed the ranking.
 * The two meet in ranking(), where the matcher gets each script's weight through a callback into
 * the statistics. The persistence tests write through one RunStatistics and read back through a
 * fresh one on the same path, so they see the file and not the memory. Writes have to be waited
 * for, or the writing object destroyed, before the file is looked at.
 */
#include "CapturingLogger.h"
#include "RunStatistics.h"
#include "ScriptMatcher.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace {

// The parts of a script that the matcher searches, in the order the ranking prefers them: name,
// then category, then content.
struct Entry {
    QString name;
    QString category;
    QString content;
};

// Builds the scripts in the order given. That order matters, because scripts that match equally
// well and have run equally often are expected in library order.
ScriptList library(const QList<Entry>& entries) {
    ScriptList scripts;
    for (const Entry& entry : entries) {
        ScriptPtr script = Script::create(entry.name, entry.content, false);
        script->setCategory(entry.category);
        scripts.append(script);
    }
    return scripts;
}

// Keeps the order of the matches, so comparing the result with a list checks the ranking as well
// as the selection.
QStringList names(const QList<ScriptMatcher::Match>& matches) {
    QStringList out;
    for (const auto& match : matches) {
        out << match.script->name();
    }
    return out;
}

// A file that cannot be opened gives the same empty array as an empty file, so a test that must
// tell them apart checks that the file exists first.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the permission bits, or -1 if the path cannot be examined. The mask 07777 keeps the sticky
// bit, which 0777 would drop: a folder of mode 01733 would then read as 0733.
int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class TestScriptMatcher : public QObject {
    Q_OBJECT
private slots:
    void ranking_data() {
        QTest::addColumn<QString>("query");
        // Runs per script name ("name=runs"), all today.
        QTest::addColumn<QStringList>("runs");
        // The complete result in order, so a script too many fails a row just as a missing one
        // does.
        QTest::addColumn<QStringList>("expected");

        // Without a query nothing is filtered out and the run count alone moves a script: the last
        // one in the library, "Deploy site", comes first with two runs, and the five without runs
        // keep their order.
        QTest::newRow("empty query: every script, most run first, then library order")
            << "" << QStringList{"Deploy site=2"}
            << QStringList{"Deploy site", "Backup home", "backup-db",
                           "Clean tmp",   "Net check",   "Build docs"};
        QTest::newRow("two equal prefixes: library order")
            << "backup" << QStringList{} << QStringList{"Backup home", "backup-db"};
        // Both names start with the word, so three runs against one turn the library order round.
        QTest::newRow("equal quality: the script run more often first")
            << "backup" << QStringList{"backup-db=3", "Backup home=1"}
            << QStringList{"backup-db", "Backup home"};
        QTest::newRow("case folded away")
            << "BACKUP HOME" << QStringList{} << QStringList{"Backup home"};
        // "Clean tmp" has its c at the very start, and five runs do not lift "Net check" over it.
        // "backup-db" has no e in its name; it is found through its category, since "Maintenance"
        // ends in "ce", and so comes last.
        QTest::newRow("scattered from the first letter before scattered elsewhere")
            << "ce" << QStringList{"Net check=5"}
            << QStringList{"Clean tmp", "Net check", "Backup home", "backup-db"};
        QTest::newRow("initials") << "bh" << QStringList{} << QStringList{"Backup home"};
        // Nine runs each do not lift a category match ("Network") or a content match ("the net is
        // up") over the name. Run counts order scripts within one quality of match, not across
        // them.
        QTest::newRow("name before category before content")
            << "net" << QStringList{"Clean tmp=9", "Build docs=9"}
            << QStringList{"Net check", "Build docs", "Clean tmp"};
        // A count of 0 records no run at all, so this row also covers a match on a script that the
        // statistics do not know.
        QTest::newRow("two words of one name")
            << "net check" << QStringList{"Net check=0"} << QStringList{"Net check"};
        QTest::newRow("scattered letters of the name")
            << "dplst" << QStringList{} << QStringList{"Deploy site"};
        // The letters r, s, y, c stand in this order in the "rsync" of "Backup home". Scattered
        // matching in long texts would find nearly everything, so content has to hold the word in
        // one piece.
        QTest::newRow("content never matches scattered letters")
            << "rsyc" << QStringList{} << QStringList{};
        QTest::newRow("content substring")
            << "rsync" << QStringList{} << QStringList{"Backup home"};
        // "Backup home" has "backup" but no "db" in its name, category or content, so the second
        // word drops it.
        QTest::newRow("every word must match somewhere")
            << "backup db" << QStringList{} << QStringList{"backup-db"};
        QTest::newRow("a word matching nothing drops all")
            << "backup zzz" << QStringList{} << QStringList{};
        QTest::newRow("category by its name")
            << "maint" << QStringList{} << QStringList{"backup-db", "Clean tmp"};
    }

    // Records the row's runs, then compares the whole ranking. The six scripts are chosen so that
    // words such as "net" occur in the name of one, the category of another and the content of a
    // third; changing one can shift several rows.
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
        // The braces matter: with QString() in their place, this line would declare a function
        // instead of an object.
        RunStatistics statistics(QString{});
        // One moment serves for recording and for weighing, so the runs are all equally recent and
        // only their number can make a difference.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QString& run : runs) {
            // The row "backup-db=3" splits into the name "backup-db" and the count 3.
            const QString name = run.section('=', 0, 0);
            const int count = run.section('=', 1).toInt();
            // The rows know scripts by name but the statistics are keyed by id, so the id is
            // looked up here. A misspelt name in a row would record nothing, without a failure at
            // this point.
            for (const ScriptPtr& script : scripts) {
                if (script->name() == name) {
                    for (int i = 0; i < count; ++i) {
                        statistics.recordStart(script->id(), now);
                    }
                }
            }
        }
        const ScriptMatcher matcher(scripts);
        // The matcher knows nothing of RunStatistics; it asks this callback for the weight of an
        // id. Other tests leave the callback out, where order does not matter.
        const auto matches =
            matcher.match(query, [&](const QString& id) { return statistics.frecency(id, now); });
        QCOMPARE(names(matches), expected);
    }

    // The letters the launcher marks: whole words where found whole (a word start first), else
    // the letters in order as the ranking takes them.
    void matchedLetters_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("name");
        // Must be exactly as long as the name, trailing blanks included, because the test compares
        // full strings.
        QTest::addColumn<QString>("marks"); // '^' under each marked letter
        QTest::newRow("prefix") << "back"
                                << "Backup home"
                                << "^^^^       ";
        // "home" occurs at 1, inside "xhome", and at 6, where a word starts. The later one is
        // marked.
        QTest::newRow("word start over first") << "home"
                                               << "xhome home"
                                               << "      ^^^^";
        QTest::newRow("inside a word") << "kup"
                                       << "Backup home"
                                       << "   ^^^     ";
        QTest::newRow("initials") << "bh"
                                  << "Backup home"
                                  << "^      ^   ";
        // The letters are taken at 0, 2 and 5, in the order of the query.
        QTest::newRow("scattered") << "bcp"
                                   << "Backup home"
                                   << "^ ^  ^     ";
        // Each word is looked for on its own, so the words need not follow the order of the name.
        QTest::newRow("two words") << "home back"
                                   << "Backup home"
                                   << "^^^^   ^^^^";
        QTest::newRow("any case") << "HOME"
                                  << "Backup Home"
                                  << "       ^^^^";
        // Positions count QChars, not UTF-8 bytes: the ü is at 2 and the ß after it shifts
        // nothing.
        QTest::newRow("non-ASCII") << "ü"
                                   << "Grüße"
                                   << "  ^  ";
        QTest::newRow("no match") << "xyz"
                                  << "Backup home"
                                  << "           ";
        QTest::newRow("empty query") << ""
                                     << "Backup"
                                     << "      ";
    }
    // Draws the returned positions as a line of carets under the name, so a failure prints a
    // picture that can be read against the expected one.
    void matchedLetters() {
        QFETCH(QString, query);
        QFETCH(QString, name);
        QFETCH(QString, marks);
        QString shown(name.size(), QLatin1Char(' '));
        for (const qsizetype at : ScriptMatcher::matchedLetters(query, name)) {
            // Checked before the write below, which needs an index inside the string.
            QVERIFY(at >= 0 && at < name.size());
            shown[at] = QLatin1Char('^');
        }
        QCOMPARE(shown, marks);
    }

    // The weight falls with age fast enough that two runs of 30 days ago stay below a single one
    // of today.
    void recencyWeighsRuns() {
        RunStatistics statistics(QString{});
        const QDateTime now = QDateTime::currentDateTimeUtc();
        statistics.recordStart("old", now.addDays(-30));
        statistics.recordStart("old", now.addDays(-30));
        statistics.recordStart("new", now);
        // Two runs a month ago count less than one today.
        QVERIFY(statistics.frecency("new", now) > statistics.frecency("old", now));
        QCOMPARE(statistics.frecency("never", now), 0.0);
        // "old" ran twice but is listed once, after the newer id, and a limit above the number of
        // ids is no error.
        QCOMPARE(statistics.mostRecent(5), (QStringList{"new", "old"}));
    }

    // There is no waitForWrites() here: the inner block destroys the first object, and by then the
    // file must be complete for the second one to read.
    void statisticsPersist() {
        TestEnvironment env;
        const QString path = env.path("RunStatistics.json");
        // A fixed time with milliseconds, because lastRun has to come back from the file exactly
        // as it was recorded.
        const QDateTime when = QDateTime::fromString("2026-03-01T10:00:00.000Z", Qt::ISODateWithMs);
        {
            RunStatistics statistics(path);
            statistics.recordStart("A", when);
            statistics.recordEnd("A", false);
            statistics.recordStart("B", when.addSecs(60));
        }
        RunStatistics reloaded(path);
        QCOMPARE(reloaded.entry("A")->runCount, 1);
        QCOMPARE(reloaded.entry("A")->lastRun, when);
        // The outcome has three states: succeeded, failed, and not known. "A" ended badly and
        // gives false; "B" was started but never ended and gives an empty optional, which must not
        // be read back as a failure.
        QCOMPARE(reloaded.entry("A")->lastSucceeded, std::optional<bool>(false));
        QCOMPARE(reloaded.entry("B")->lastSucceeded, std::optional<bool>());
        QCOMPARE(reloaded.mostRecent(1), QStringList{"B"});
        QVERIFY(!reloaded.entry("C"));
    }

    // A text cut off in the middle of an object stands for a damaged file. The statistics start
    // empty, recording still works, and the old bytes survive under another name.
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
        // The file and the set-aside path are looked at only after the pending writes are done.
        statistics.waitForWrites();
        QVERIFY(!statistics.setAsidePath().isEmpty());
        QFile aside(statistics.setAsidePath());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), QByteArray("{\"version\":1,\"scripts\":{\"A\":"));
        // Read by a new object, which shows that the file at the original path is whole again.
        QCOMPARE(RunStatistics(path).entry("B")->runCount, 1);
    }

    // The pairs of characters looked at before reading a text never hide a word it holds:
    // every piece of a text (non-ASCII, surrogate pairs, at its start and end) is found in it,
    // and a piece it does not hold is not.
    void everyPieceOfTheTextIsFound() {
        const QString text = QString::fromUtf8("#!/bin/sh\nrsync -a ~/Fotos /mnt/bäckup \U0001F600"
                                               "\tÉté=ok;exit 0");
        const ScriptList scripts = library({{"Job", "", text}});
        const ScriptMatcher matcher(scripts);
        // The pieces are cut from the folded text, the form in which text and query are compared.
        const QString folded = ScriptMatcher::fold(text);
        int pieces = 0;
        for (qsizetype start = 0; start < folded.size(); ++start) {
            for (qsizetype length = 1; length <= 6 && start + length <= folded.size(); ++length) {
                const QString piece = folded.mid(start, length);
                // A blank would split the piece into two words, and a piece that starts or ends
                // with half a surrogate pair is not a text anyone can type. Newlines and tabs are
                // not skipped.
                if (piece.contains(QLatin1Char(' ')) || piece.front().isLowSurrogate() ||
                    piece.back().isHighSurrogate()) {
                    continue;
                }
                ++pieces;
                QVERIFY2(matcher.match(piece).size() == 1, qPrintable(piece));
            }
        }
        // Guards the test itself: if the skip above became too greedy, the loop would pass without
        // having checked much.
        QVERIFY(pieces > 200);
        // All the pairs within "rsync" are in the text; only "cx" is not.
        QVERIFY(matcher.match("rsyncx").isEmpty());
        QVERIFY(matcher.match(QString::fromUtf8("bäcku")).size() == 1);
        QVERIFY(matcher.match(QString::fromUtf8("ÉTÉ")).size() == 1);
    }

    // The last two characters of a text are a pair like any other: a word at the very end
    // (no newline after it) is found by its end as by its start.
    void theLastPairOfATextCounts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::newRow("last word") << "#!/bin/sh\nrsync -a src dst\necho done"
                                   << "ne";
        QTest::newRow("whole last word") << "#!/bin/sh\nmake && make install"
                                         << "install";
        QTest::newRow("two characters") << "zq"
                                        << "zq";
        QTest::newRow("non-ASCII end") << QString::fromUtf8("echo café") << QString::fromUtf8("fé");
    }
    void theLastPairOfATextCounts() {
        QFETCH(QString, text);
        QFETCH(QString, word);
        // Neither the name "Job" nor the empty category holds one of the words, so a match can
        // only come from the content.
        const ScriptList scripts = library({{"Job", "", text}});
        const ScriptMatcher matcher(scripts);
        QCOMPARE(matcher.match(word).size(), 1);
    }

    // Nothing is written into a folder that other users can change, as the library's store
    // refuses it; one they can merely read is made private first.
    void statisticsFolderAccess_data() {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("folderModeAfter");
        QTest::newRow("private") << 0700 << true << 0700;
        QTest::newRow("readable by others: made private") << 0755 << true << 0700;
        QTest::newRow("writable by others") << 0777 << false << 0777;
        // The sticky bit keeps others from removing files that are not theirs, but they can still
        // add files, so the folder is refused like the one before.
        QTest::newRow("writable by others, sticky") << 01733 << false << 01733;
    }
    void statisticsFolderAccess() {
        QFETCH(int, folderMode);
        QFETCH(bool, written);
        QFETCH(int, folderModeAfter);
        TestEnvironment env;
        const QString folder = env.path("data");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/RunStatistics.json";
        // A first write while the folder is still in order gives a file to compare with later.
        RunStatistics statistics(path);
        statistics.recordStart("A", QDateTime::currentDateTimeUtc());
        statistics.waitForWrites();
        QVERIFY(QFile::exists(path));
        const QByteArray before = readAll(path);

        // An explicit chmod, since the mode of a new folder depends on the umask.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
        ScopedLogCapture capture(LogLevel::error);
        statistics.recordStart("B", QDateTime::currentDateTimeUtc());
        statistics.waitForWrites();
        QCOMPARE(modeOf(folder), folderModeAfter);
        if (!written) {
            // The refused write has left the old file as it was, byte for byte.
            QCOMPARE(readAll(path), before);
            QCOMPARE(capture->errors().size(), 1);
            QVERIFY2(capture->errors().first().contains("can be changed by other users"),
                     qPrintable(capture->errors().first()));
            // Told once, not at every run.
            statistics.recordStart("C", QDateTime::currentDateTimeUtc());
            statistics.waitForWrites();
            QCOMPARE(capture->errors().size(), 1);
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
            // Once the folder is private again, the next event writes everything held in memory,
            // including the runs recorded while writing was refused.
            statistics.recordEnd("C", true);
            statistics.waitForWrites();
        } else {
            QVERIFY(capture->errors().isEmpty());
        }
        QVERIFY(readAll(path) != before);
        QCOMPARE(modeOf(path), 0600);
        // Holds on both paths: "B" was written at once, or kept in memory and written after the
        // folder was put right.
        QCOMPARE(RunStatistics(path).entry("B")->runCount, 1);
    }

    // A file that other users can change is not read, and is set aside before a write.
    void statisticsFileOthersCanChangeIsSetAside() {
        TestEnvironment env;
        const QString path = env.path("RunStatistics.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Valid content on purpose, so that only the file's mode can be the reason for not reading
        // it.
        file.write(
            R"({"version":1,"scripts":{"A":{"runs":40,"lastRun":"2026-03-01T10:00:00.000Z"}}})");
        file.close();
        // The umask would usually take the write bits for others away, so they are set afterwards.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
        ScopedLogCapture capture(LogLevel::error);
        RunStatistics statistics(path);
        QVERIFY(!statistics.entry("A"));
        statistics.recordStart("B", QDateTime::currentDateTimeUtc());
        statistics.waitForWrites();
        QVERIFY(!statistics.setAsidePath().isEmpty());
        QCOMPARE(modeOf(path), 0600);
        // The 40 runs of "A" must not find their way into the new file.
        QVERIFY(!RunStatistics(path).entry("A"));
        QCOMPARE(RunStatistics(path).entry("B")->runCount, 1);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// below because the Q_OBJECT class lives in this .cpp.
QTEST_GUILESS_MAIN(TestScriptMatcher)
#include "tst_scriptmatcher.moc"
