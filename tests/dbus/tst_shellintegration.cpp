// What a shell user meets of the command line: `list --json` as programs read it, the bash
// and fish completions run by the shells themselves, and the manual page as man renders it.
// Built twice, like tst_cli: against a running instance, and (TARNWICK_HEADLESS) without one.
#include "Bookmark.h"
#include "TarnwickProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Ties the record written in initTestCase to the object that listJsonIsWhatProgramsRead looks up
// by id; both must use the same value.
const QByteArray linkedId = "B0000000-0000-4000-8000-000000000003";

// The text after the last line break is empty, so that one item is dropped: "a\nb\n" gives two
// lines. An empty text gives an empty list, but a lone "\n" gives one empty line, which
// bashCompletes has to remove itself.
QStringList lines(const QByteArray& text) {
    QStringList list = QString::fromUtf8(text).split(QLatin1Char('\n'));
    if (!list.isEmpty() && list.last().isEmpty()) {
        list.removeLast();
    }
    return list;
}

} // namespace

// Qt Test runs initTestCase first, then the tests in the order they are declared, then
// cleanupTestCase. They share one home folder, and with it the library, the hot keys, the options
// and the history of runs.
class TestShellIntegration : public QObject {
    Q_OBJECT
    TarnwickHome home;
    // Stays unstarted in the headless build, where the commands have to work without it.
    QProcess instance;
    QString elsewhere; // a second data folder, chosen by a launch argument

    // Used for the shells and for most direct commands. The UTF-8 locale lets names such as
    // "Bäckerei" pass through the shells as characters; LC_ALL outranks any other LC_ variable
    // inherited from the caller.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = home.environment();
        env.insert("LANG", "C.UTF-8");
        env.insert("LC_ALL", "C.UTF-8");
        // The shells find the binary under test as `tarnwick`.
        env.insert("PATH", QFileInfo(TARNWICK_EXECUTABLE).absolutePath() + ":" + env.value("PATH"));
#ifdef TARNWICK_HEADLESS
        // No display, and a bus address whose socket is not created here: a command cannot reach
        // the session bus of whoever runs the test, nor a Tarnwick that may be running there.
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path("no-bus"));
#endif
        return env;
    }

    // Output is collected by QProcess while it waits and read once the program has ended. If the
    // program cannot start or takes longer than 20 seconds, err holds a fixed text and exitCode
    // keeps the value a fresh CommandResult has, so a caller should show err when its check of the
    // exit code fails.
    CommandResult shell(const QString& program, const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        CommandResult result;
        if (!process.waitForStarted() || !process.waitForFinished(20000)) {
            process.kill();
            // Waits for the killed process to be gone, because a QProcess must not be destroyed
            // while its program still runs.
            process.waitForFinished();
            result.err = "did not finish";
            return result;
        }
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        result.exitCode = process.exitCode();
        return result;
    }

    // Sets COMP_WORDS and COMP_CWORD as bash does for a line and calls the function.
    CommandResult bashComplete(const QStringList& words) const {
        QString array;
        for (const QString& word : words) {
            // Bash must get each word exactly as typed, open quotes and backslashes included.
            // Inside single quotes just the single quote needs care: it closes the string, adds an
            // escaped quote and opens the string again. The word 'Bä thus becomes ''\''Bä' in the
            // script.
            QString quoted = word;
            quoted.replace("'", "'\\''");
            array += " '" + quoted + "'";
        }
        // printf repeats its format for each element, which puts one candidate on a line. The
        // first arg call fills %1 and %2 together and the second fills %3; a word with a percent
        // sign and a digit would be taken for a marker by that second call. The cursor is on the
        // last word: for "tarnwick r" COMP_CWORD is 1. Exit status 9 tells a completion file that
        // cannot be sourced from other failures.
        const QString script =
            QStringLiteral("source '%1' || exit 9\n"
                           "COMP_WORDS=(%2)\n"
                           "COMP_CWORD=%3\n"
                           "_tarnwick\n"
                           "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
                .arg(TARNWICK_SOURCE_DIR "/packaging/completions/tarnwick.bash", array)
                .arg(words.size() - 1);
        return shell("bash", {"--norc", "--noprofile", "-c", script});
    }

private slots:
    // All files are written and closed before the instance starts, so that it finds them complete
    // when it loads its data folder.
    void initTestCase() {
        const QString linked = home.path("linked.sh");
        QFile file(linked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho linked\n");
        file.close();
        const std::optional<QByteArray> bookmark = Bookmark::create(linked);
        QVERIFY(bookmark);
        QByteArray linkedRecord = record(linkedId, "Linked one", "#!/bin/sh\necho linked\n");
        // Depends on record() writing exactly this text for a script without a bookmark: if the
        // spelling differs, replace changes nothing and the script stays unlinked. Base64 has no
        // character that JSON would need escaped.
        linkedRecord.replace("\"bookmark\": null",
                             "\"bookmark\": \"" + bookmark->toBase64() + "\"");
        // Names are given as JSON text, so a doubled backslash here is one in the file: Tab\\there
        // is stored as Tab\there and read back with a real tab. "ckerei" is a literal of its own
        // because c is a hexadecimal digit and would otherwise be read as part of \xA4. Adding a
        // script changes the count in listJsonIsWhatProgramsRead and the candidates in
        // bashCompletes_data.
        home.writeLibrary("[\n" +
                          QList<QByteArray>{
                              record("B0000000-0000-4000-8000-000000000001", "Backup nightly",
                                     "#!/bin/sh\necho backup\n", "Chores"),
                              record("B0000000-0000-4000-8000-000000000002",
                                     "Bar 'quoted' \\\"x\\\"", "#!/bin/sh\n"),
                              linkedRecord,
                              record("B0000000-0000-4000-8000-000000000004",
                                     "B\xC3\xA4"
                                     "ckerei",
                                     "#!/bin/sh\n"),
                              record("B0000000-0000-4000-8000-000000000005",
                                     "Tab\\there\\nand line", "#!/bin/sh\n"),
                              record("B0000000-0000-4000-8000-000000000006", "Sleeper",
                                     "#!/bin/sh\nexec sleep 30\n"),
                          }
                              .join(",\n") +
                          "\n]\n");
        // Just the first script gets a hot key, which leaves the linked one to show that a missing
        // key is written as null. The number is 262144 + 131072 = 393216, and the list must show
        // it with k as Ctrl+Shift+K.
        QFile hotKeys(home.dataDirectory() + "/HotKeys.json");
        QVERIFY(hotKeys.open(QIODevice::WriteOnly));
        // Control+Shift (0x40000 | 0x20000) with K.
        hotKeys.write(
            R"([{"id":"B0000000-0000-4000-8000-000000000001","key":"k","modifiers":393216}])");
        hotKeys.close();
        QFile options(home.dataDirectory() + "/ScriptOptions.json");
        QVERIFY(options.open(QIODevice::WriteOnly));
        // Two of the three names begin with w, so that completing "w" must give who and what in
        // this order and leave out mode. The other scripts have no entry and so no parameters.
        options.write(R"([{"id": "B0000000-0000-4000-8000-000000000001", "parameters": [
            {"name": "who"}, {"name": "mode", "kind": "choice", "choices": ["a"]},
            {"name": "what"}]}])");
        options.close();

        // Its one script has a name and an id that the main library lacks: finding it proves that
        // the launch argument was followed.
        elsewhere = home.path("elsewhere");
        QVERIFY(QDir().mkpath(elsewhere + "/io.tarnwick.Tarnwick"));
        QFile other(elsewhere + "/io.tarnwick.Tarnwick/Tarnwick.json");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(
            "[\n" +
            record("C0000000-0000-4000-8000-000000000001", "Only elsewhere", "#!/bin/sh\n") +
            "\n]\n");
        other.close();
#ifndef TARNWICK_HEADLESS
        // The tests send commands at once, so the instance has to be reachable before the first of
        // them.
        home.startInstance(instance);
        QVERIFY(waitForInstance(true, 30000));
#endif
    }

    void cleanupTestCase() {
        stopInstance(instance);
    }

    // Checks the output twice: Python's parser shows that it is valid JSON for a program that does
    // not use Qt, then Qt reads the values.
    void listJsonIsWhatProgramsRead() {
        const CommandResult result = shell("sh", {"-c", "tarnwick list --json"});
        QCOMPARE(result.exitCode, 0);
        // What a shell pipeline would do with it.
        QProcess tool;
        tool.start("python3", {"-m", "json.tool"});
        QVERIFY(tool.waitForStarted());
        tool.write(result.out);
        // json.tool reads up to the end of its input; with the channel left open it would not end
        // and the wait below would run out.
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished());
        QCOMPARE(tool.exitCode(), 0);

        const QJsonArray scripts = QJsonDocument::fromJson(result.out).array();
        QJsonObject backup, linked, tabbed;
        qsizetype builtIns = 0;
        for (const QJsonValue& value : scripts) {
            const QJsonObject object = value.toObject();
            // keys() returns the names sorted, so the order in the output does not matter. The
            // whole list is compared: a field added to the output fails here until it is entered.
            QCOMPARE(object.keys(), (QStringList{"builtIn", "category", "hotKey", "id", "language",
                                                 "linkedFile", "name"}));
            builtIns += object["builtIn"].toBool() ? 1 : 0;
            if (object["name"] == "Backup nightly") {
                backup = object;
            } else if (object["id"] == QString::fromLatin1(linkedId)) {
                linked = object;
            } else if (object["name"].toString().startsWith("Tab")) {
                tabbed = object;
            }
        }
        // Built-in scripts are taken off, so that their number may change; the six left are those
        // written by initTestCase.
        QCOMPARE(scripts.size() - builtIns, 6);
        QCOMPARE(backup["category"].toString(), QString("Chores"));
        QCOMPARE(backup["language"].toString(), QString("bash"));
        QCOMPARE(backup["hotKey"].toString(), QString("Ctrl+Shift+K"));
        QVERIFY(backup["linkedFile"].isNull());
        QCOMPARE(linked["linkedFile"].toString(), home.path("linked.sh"));
        QVERIFY(linked["hotKey"].isNull());
        QCOMPARE(tabbed["name"].toString(), QString("Tab\there\nand line"));
    }

    // Each row holds the words of the line, the last one being completed, and the candidates in
    // the exact order expected.
    void bashCompletes_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("candidates");
        QTest::newRow("command") << QStringList{"tarnwick", "r"} << QStringList{"run"};
        QTest::newRow("option of run")
            << QStringList{"tarnwick", "run", "--w"} << QStringList{"--wait"};
        // Inside an open quote the names come back plain, without the quote itself. Bäckerei is no
        // match, as its second letter is ä and not a.
        QTest::newRow("open double quote") << QStringList{"tarnwick", "run", "\"Ba"}
                                           << QStringList{"Backup nightly", "Bar 'quoted' \"x\""};
        QTest::newRow("no quote: escaped for the line")
            << QStringList{"tarnwick", "run", "Ba"}
            << QStringList{"Backup\\ nightly", "Bar\\ \\'quoted\\'\\ \\\"x\\\""};
        // The typed word has to be unescaped before it is compared with the names, and the
        // candidate escaped again.
        QTest::newRow("backslash typed")
            << QStringList{"tarnwick", "run", "Backup\\ n"} << QStringList{"Backup\\ nightly"};
        QTest::newRow("non-ASCII") << QStringList{"tarnwick", "run", "'B\xC3\xA4"}
                                   << QStringList{"B\xC3\xA4"
                                                  "ckerei"};
        // The prefix lacks just the last digit and fits all six ids, including that of the script
        // whose name holds a line break.
        QTest::newRow("by id") << QStringList{"tarnwick", "run",
                                              "B0000000-0000-4000-8000-00000000000"}
                               << QStringList{"B0000000-0000-4000-8000-000000000001",
                                              "B0000000-0000-4000-8000-000000000002",
                                              "B0000000-0000-4000-8000-000000000003",
                                              "B0000000-0000-4000-8000-000000000004",
                                              "B0000000-0000-4000-8000-000000000005",
                                              "B0000000-0000-4000-8000-000000000006"};
        QTest::newRow("a name with a line break is left out, its id is not")
            << QStringList{"tarnwick", "run", "\"Tab"} << QStringList{};
        QTest::newRow("--param") << QStringList{"tarnwick", "run", "--p"}
                                 << QStringList{"--param", "--param-file"};
        QTest::newRow("parameter names after --param-file")
            << QStringList{"tarnwick", "run", "B0000000-0000-4000-8000-000000000001",
                           "--param-file", "w"}
            << QStringList{"who=", "what="};
        QTest::newRow("parameter names")
            << QStringList{"tarnwick", "run", "B0000000-0000-4000-8000-000000000001", "--param", ""}
            << QStringList{"who=", "mode=", "what="};
        // Sleeper has no parameters, so nothing is offered, although "w" would fit two of the
        // first script's. The operand must be found behind --wait.
        QTest::newRow("parameter names, begun")
            << QStringList{"tarnwick", "run", "--wait", "Sleeper", "--param", "x=1", "--param", "w"}
            << QStringList{};
        // A parameter already given is offered again: who=x is on the line and who= is still
        // expected.
        QTest::newRow("parameter names by name, after another")
            << QStringList{"tarnwick", "run",   "B0000000-0000-4000-8000-000000000001",
                           "--param",  "who=x", "--param",
                           "w"}
            << QStringList{"who=", "what="};
        // Two names begin with "Ba", but the script has already been chosen.
        QTest::newRow("nothing after the operand")
            << QStringList{"tarnwick", "run", "Sleeper", "Ba"} << QStringList{};
        // ELSEWHERE is replaced by the real folder in bashCompletes. The completion has to step
        // over the argument and its value to find the command, and must pass both on to get the
        // names from that library.
        QTest::newRow("launch argument chooses the library")
            << QStringList{"tarnwick", "-CUSTOM_APPLICATION_SUPPORT_DIRECTORY", "ELSEWHERE", "run",
                           "O"}
            << QStringList{"Only\\ elsewhere"};
    }
    void bashCompletes() {
        QFETCH(QStringList, words);
        QFETCH(QStringList, candidates);
        words.replaceInStrings("ELSEWHERE", elsewhere);
#ifndef TARNWICK_HEADLESS
        if (QTest::currentDataTag() == QLatin1String("launch argument chooses the library")) {
            QSKIP("with an instance running, it answers for the library it has open");
        }
#endif
        const CommandResult result = bashComplete(words);
        QVERIFY2(result.exitCode == 0, result.err.constData());
        QStringList got = lines(result.out);
        got.removeAll(QString()); // printf prints one empty line for an empty list
        QCOMPARE(got, candidates);
    }

    // complete -C prints what fish would offer for the given line. The first call gives the two
    // names, unescaped unlike bash's, and the second gives "list"; the order of the calls is the
    // order compared.
    void fishCompletes() {
        if (QStandardPaths::findExecutable("fish").isEmpty()) {
            QSKIP("fish is not installed");
        }
        const CommandResult result =
            shell("fish", {"--no-config", "-c",
                           QStringLiteral("source '%1'; complete -C 'tarnwick run Ba'; "
                                          "complete -C 'tarnwick li'")
                               .arg(TARNWICK_SOURCE_DIR "/packaging/completions/tarnwick.fish")});
        QVERIFY2(result.exitCode == 0, result.err.constData());
        QCOMPARE(lines(result.out), (QStringList{"Backup nightly", "Bar 'quoted' \"x\"", "list"}));
    }

    void stopCompletesTheInstancesRuns() {
#ifdef TARNWICK_HEADLESS
        QSKIP("runs are the running instance's");
#else
        // Without --wait the command returns the run's id while the script sleeps on for up to 30
        // seconds, so there is a run to complete. Four characters of the id must be enough to find
        // it, and the run is stopped at the end so that it does not outlast the test.
        const CommandResult started = home.command({"run", "Sleeper"}, environment());
        QCOMPARE(started.exitCode, 0);
        const QString runId = QString::fromUtf8(started.out).trimmed();
        const CommandResult result = bashComplete({"tarnwick", "stop", runId.left(4)});
        QCOMPARE(lines(result.out), QStringList{runId});
        QCOMPARE(home.command({"stop", runId}, environment()).exitCode, 0);
#endif
    }

    // The help and the manual page tell the same: every key that `history --json` writes,
    // every exit status and what each one covers, the ways to ask for help and the end of
    // options; and the help says nothing twice.
    void helpAndManualPageAgree() {
        QProcess man;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Wide lines leave fewer places where man could divide a word, which the flattening below
        // could not join again.
        env.insert("MANWIDTH", "200");
        man.setProcessEnvironment(env);
        man.start("man", {"-P", "cat", "-l", TARNWICK_SOURCE_DIR "/packaging/man/tarnwick.1"});
        QVERIFY(man.waitForFinished(20000));
        // Turns every run of white space into one space, so that a phrase is found even where a
        // line breaks inside it, and turns the typographic hyphen man may print into the plain one
        // used in the phrases.
        const auto flat = [](const QByteArray& text) {
            return QString::fromUtf8(text).simplified().replace(QString::fromUtf8("\u2010"), "-");
        };
        const QString page = flat(man.readAllStandardOutput());
        const CommandResult helpResult = home.command({"--help"}, environment());
        QCOMPARE(helpResult.exitCode, 0);
        const QString help = flat(helpResult.out);
        // Catches a man or help call that printed next to nothing, before the many phrases are
        // blamed for it.
        QVERIFY(page.size() > 1000 && help.size() > 1000);

        // Gives the history a record to show; --wait makes sure the run has ended before the
        // history is read. What follows the bare -- goes to the script.
        QCOMPARE(
            home.command({"run", "Backup nightly", "--wait", "--", "x"}, environment()).exitCode,
            0);
        const CommandResult history =
            home.command({"history", "Backup nightly", "--limit", "1", "--json"}, environment());
        const QJsonArray runs = QJsonDocument::fromJson(history.out).array();
        QCOMPARE(runs.size(), 1);
        // The keys come from a real record, not from a list kept here, so a new key fails until
        // both texts name it. The word borders keep a short key from being found inside a longer
        // word: "id" does not count in "did".
        for (const QString& key : runs.first().toObject().keys()) {
            QVERIFY2(page.contains(QRegularExpression("\\b" + key + "\\b")), qPrintable(key));
            QVERIFY2(help.contains(QRegularExpression("\\b" + key + "\\b")), qPrintable(key));
        }
        const QStringList bothSay = {"a damaged record",
                                     "a run whose end is unknown",
                                     "no such run",
                                     "ambiguous name",
                                     "unreadable library",
                                     "no answer on the session bus",
                                     "-h",
                                     "help",
                                     "--version",
                                     "no recorded run",
                                     "75",
                                     "126",
                                     "127",
                                     "64"};
        for (const QString& phrase : bothSay) {
            QVERIFY2(page.contains(phrase, Qt::CaseInsensitive), qPrintable("page: " + phrase));
            QVERIFY2(help.contains(phrase, Qt::CaseInsensitive), qPrintable("help: " + phrase));
        }
        // The page sets the option and its description apart; flattening leaves one space between
        // them, which is why they can be matched as one phrase.
        QVERIFY(page.contains("-- Ends the options"));
        QVERIFY(help.contains("-- ends a command's options"));
        // Each cause of 125 said once.
        QCOMPARE(help.count("running (stop)"), 1);
    }

    // Formatter warnings go to standard error, so that has to stay empty. Comparing it with an
    // empty array, not just testing its size, prints the warning when the test fails. No pager is
    // named, since man does not page when its output is not a terminal.
    void manualPageRendersWithoutWarnings() {
        QProcess man;
        QProcessEnvironment env = environment();
        env.insert("MANWIDTH", "80");
        man.setProcessEnvironment(env);
        man.start("man", {"--warnings", "-l", TARNWICK_SOURCE_DIR "/packaging/man/tarnwick.1"});
        QVERIFY(man.waitForStarted());
        QVERIFY(man.waitForFinished(20000));
        const QByteArray out = man.readAllStandardOutput();
        QCOMPARE(man.readAllStandardError(), QByteArray());
        QCOMPARE(man.exitCode(), 0);
        for (const char* heading :
             {"SYNOPSIS", "EXIT STATUS", "FILES", "ENVIRONMENT", "EXAMPLES"}) {
            QVERIFY2(out.contains(heading), heading);
        }
    }
};

// Creates a QCoreApplication without a GUI, so the test program itself needs no display, also in
// the headless build.
QTEST_GUILESS_MAIN(TestShellIntegration)
#include "tst_shellintegration.moc"
