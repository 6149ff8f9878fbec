// The command line's parsing and exit statuses, the lookup of a script by id or name and the
// bus names, without any process or bus.
#include "CommandLine.h"
#include "Console.h"
#include "HotKeyText.h"
#include "ModifierFlags.h"
#include "ScriptLookup.h"
#include "TarnwickBus.h"

#include <QtTest>

// Lets a QVariant hold the enum, which the test tables need: addColumn and QFETCH below would not
// compile or work with an unregistered type.
Q_DECLARE_METATYPE(CommandLine::Command)

class TestCommandLineParsing : public QObject {
    Q_OBJECT

private slots:
    // Rows for `invalid` expect an empty target and no wait even where some words were good: "stop
    // ID --wait" must not hand on "ID". A caller therefore never gets half of a refused command
    // line.
    void parse_data() {
        using C = CommandLine::Command;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<C>("command");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("wait");
        QTest::newRow("nothing") << QStringList{} << C::startApplication << "" << false;
        QTest::newRow("launch arguments only")
            << QStringList{"-CUSTOM_APPLICATION_SUPPORT_DIRECTORY", "/x", "-platform", "xcb"}
            << C::startApplication << "" << false;
        // Launch arguments come in pairs of -Key and value and are passed over until the command
        // word, so "/x" is not mistaken for an unknown command.
        QTest::newRow("launch arguments before a command")
            << QStringList{"-CUSTOM_APPLICATION_SUPPORT_DIRECTORY", "/x", "run", "A"} << C::run
            << "A" << false;
        QTest::newRow("run") << QStringList{"run", "My script"} << C::run << "My script" << false;
        QTest::newRow("run --wait after")
            << QStringList{"run", "A", "--wait"} << C::run << "A" << true;
        QTest::newRow("run --wait before")
            << QStringList{"run", "--wait", "A"} << C::run << "A" << true;
        // After "--" nothing is an option any more: --wait becomes the name, and `wait` stays
        // false.
        QTest::newRow("name after --")
            << QStringList{"run", "--", "--wait"} << C::run << "--wait" << false;
        // Only the first word is looked up as a command. Once that is `run`, words such as "list"
        // or "help" are names, whereas --help still asks for help.
        QTest::newRow("a name like a command")
            << QStringList{"run", "list"} << C::run << "list" << false;
        QTest::newRow("help as a name") << QStringList{"run", "help"} << C::run << "help" << false;
        // A single dash has no option letter, so it is taken as a name and not refused as an
        // unknown option.
        QTest::newRow("dash as a name") << QStringList{"run", "-"} << C::run << "-" << false;
        QTest::newRow("stop") << QStringList{"stop", "ID"} << C::stop << "ID" << false;
        QTest::newRow("list") << QStringList{"list"} << C::list << "" << false;
        QTest::newRow("show") << QStringList{"show"} << C::show << "" << false;
        QTest::newRow("--help") << QStringList{"--help"} << C::help << "" << false;
        QTest::newRow("-h") << QStringList{"-h"} << C::help << "" << false;
        QTest::newRow("help") << QStringList{"help"} << C::help << "" << false;
        QTest::newRow("run --help") << QStringList{"run", "--help"} << C::help << "" << false;
        QTest::newRow("--version") << QStringList{"--version"} << C::version << "" << false;
        QTest::newRow("unknown command") << QStringList{"start"} << C::invalid << "" << false;
        QTest::newRow("unknown option") << QStringList{"--frob"} << C::invalid << "" << false;
        // A key with a single dash needs a value after it. With nothing following it is refused,
        // and the application is not started with half a pair.
        QTest::newRow("lone launch key") << QStringList{"-Key"} << C::invalid << "" << false;
        QTest::newRow("run without name") << QStringList{"run"} << C::invalid << "" << false;
        // An empty name is treated like a missing one, so it never reaches the lookup.
        QTest::newRow("run with empty name") << QStringList{"run", ""} << C::invalid << "" << false;
        QTest::newRow("run two names") << QStringList{"run", "a", "b"} << C::invalid << "" << false;
        QTest::newRow("stop without id") << QStringList{"stop"} << C::invalid << "" << false;
        QTest::newRow("stop --wait")
            << QStringList{"stop", "ID", "--wait"} << C::invalid << "" << false;
        QTest::newRow("list with argument")
            << QStringList{"list", "x"} << C::invalid << "" << false;
        QTest::newRow("run unknown option")
            << QStringList{"run", "-w", "A"} << C::invalid << "" << false;
    }
    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Command, command);
        QFETCH(QString, target);
        QFETCH(bool, wait);
        const CommandLine::Parsed parsed = CommandLine::parse(arguments);
        QCOMPARE(parsed.command, command);
        QCOMPARE(parsed.target, target);
        QCOMPARE(parsed.wait, wait);
        // Ties the two fields together in both directions: a refused command line always has a
        // message, and an accepted one never has.
        QCOMPARE(parsed.error.isEmpty(), command != CommandLine::Command::invalid);
    }

    void parseScriptArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("scriptArguments");
        QTest::newRow("none") << QStringList{"run", "A", "--wait"} << "A" << QStringList{};
        // Only the first "--" is a separator. The --wait before it is the command's own, the one
        // after it belongs to the script, and the empty last word is kept.
        QTest::newRow("after --") << QStringList{"run", "A", "--wait", "--", "x", "--wait", ""}
                                  << "A" << QStringList{"x", "--wait", ""};
        // No name came before "--", so the first word after it is the target and only the rest,
        // "x", goes to the script.
        QTest::newRow("name after -- too")
            << QStringList{"run", "--", "A", "x"} << "A" << QStringList{"x"};
    }
    void parseScriptArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, target);
        QFETCH(QStringList, scriptArguments);
        const CommandLine::Parsed parsed = CommandLine::parse(arguments);
        QCOMPARE(parsed.command, CommandLine::Command::run);
        QCOMPARE(parsed.target, target);
        QCOMPARE(parsed.scriptArguments, scriptArguments);
        // Without "--" a second word is still refused, and says where arguments go.
        QVERIFY(CommandLine::parse({"run", "A", "x"}).error.contains("after \"--\""));
    }

    void parseJson_data() {
        using C = CommandLine::Command;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<C>("command");
        QTest::addColumn<bool>("json");
        QTest::newRow("list --json") << QStringList{"list", "--json"} << C::list << true;
        QTest::newRow("run --json") << QStringList{"run", "--json", "A"} << C::run << true;
        QTest::newRow("a name --json after --")
            << QStringList{"run", "--", "--json"} << C::run << false;
        // The two options exclude each other. The refused result has `json` false although --json
        // was read, as with the other fields of an invalid result.
        QTest::newRow("with --wait")
            << QStringList{"run", "A", "--json", "--wait"} << C::invalid << false;
        QTest::newRow("stop --json") << QStringList{"stop", "ID", "--json"} << C::invalid << false;
        // The words after the first "--" are the line being completed and are kept unparsed. The
        // unfinished "--wa" would be an unknown option anywhere else, but here it must not lead to
        // `invalid`.
        QTest::newRow("complete keeps every word")
            << QStringList{"__complete", "--", "run", "--wa"} << C::complete << false;
    }
    void parseJson() {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Command, command);
        QFETCH(bool, json);
        const CommandLine::Parsed parsed = CommandLine::parse(arguments);
        QCOMPARE(parsed.command, command);
        QCOMPARE(parsed.json, json);
        if (command == CommandLine::Command::complete) {
            QCOMPARE(parsed.words, (QStringList{"run", "--wa"}));
        }
    }

    void hotKeyText_data() {
        using namespace ModifierFlags;
        QTest::addColumn<quint64>("modifiers");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // The flags are combined in another order than they are printed: the text has a fixed
        // order of its own. The option flag is shown as Alt and the command flag as Super, and the
        // key is put in upper case.
        QTest::newRow("all four, desktop order")
            << quint64(command | shift | option | control) << "k"
            << "Ctrl+Alt+Shift+Super+K";
        QTest::newRow("no modifier") << quint64(0) << "f5"
                                     << "F5";
        // The key is stored as a symbol, here U+21A9, and is written out as a word. The space
        // symbol U+2423 below is treated the same way.
        QTest::newRow("return symbol")
            << quint64(control) << QString(QChar(0x21A9)) << "Ctrl+Return";
        QTest::newRow("space symbol")
            << quint64(command) << QString(QChar(0x2423)) << "Super+Space";
        QTest::newRow("caps lock flag is no modifier") << quint64(capsLock | shift) << "1"
                                                       << "Shift+1";
        // Modifiers alone make no shortcut, so the text is empty and not "Shift+".
        QTest::newRow("no key") << quint64(shift) << ""
                                << "";
    }
    void hotKeyText() {
        QFETCH(quint64, modifiers);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QCOMPARE(HotKeyText::of(modifiers, key), text);
    }

    void exitStatus_data() {
        // Plain numbers stand for "no value", because 0 is a real exit code but not a real signal.
        // exitStatus() turns -1 and 0 into std::nullopt before the call.
        QTest::addColumn<int>("exitCode"); // -1: none
        QTest::addColumn<int>("signal");   // 0: none
        QTest::addColumn<int>("status");
        QTest::newRow("0") << 0 << 0 << 0;
        QTest::newRow("3") << 3 << 0 << 3;
        QTest::newRow("255") << 255 << 0 << 255;
        // A signal gives 128 plus its number, so 2 becomes 130, 9 becomes 137 and 15 becomes 143.
        // An exit code passes unchanged, up to 255.
        QTest::newRow("SIGINT") << -1 << 2 << 130;
        QTest::newRow("SIGKILL") << -1 << 9 << 137;
        QTest::newRow("SIGTERM") << -1 << 15 << 143;
        // With neither a code nor a signal the result must not look like success, so it is the
        // general failure code.
        QTest::newRow("nothing known") << -1 << 0 << CommandLine::failed;
    }
    void exitStatus() {
        QFETCH(int, exitCode);
        QFETCH(int, signal);
        QFETCH(int, status);
        QCOMPARE(
            CommandLine::exitStatus(exitCode >= 0 ? std::optional<int>(exitCode) : std::nullopt,
                                    signal > 0 ? std::optional<int>(signal) : std::nullopt),
            status);
    }

    void usageNamesEveryExitCode() {
        const QString usage = CommandLine::usage();
        for (int code : {CommandLine::usageError, CommandLine::failed, CommandLine::cannotStart,
                         CommandLine::notFound}) {
            // Two spaces before the number and one after it match an entry in the table of codes,
            // and not the same digits inside a longer number or a sentence.
            QVERIFY2(usage.contains(QStringLiteral("  %1 ").arg(code)),
                     qPrintable(QString::number(code)));
        }
    }

    void listLineEscapesSeparators() {
        // One script must stay one line of four fields whatever its name holds: tab and newline
        // become \t and \n. The backslash is doubled, so a reader can tell an escaped tab from a
        // backslash followed by a t. The empty category still keeps its tab.
        QCOMPARE(Console::listLine({"ID", "a\tb\nc\\d", "", true}),
                 QStringLiteral("ID\ta\\tb\\nc\\\\d\t\tbuilt-in\n"));
        QCOMPARE(Console::listLine({"ID", "n", "Cat", false}),
                 QStringLiteral("ID\tn\tCat\tuser\n"));
    }

    void lookup() {
        const ScriptPtr a = Script::create("Backup", "x", false);
        const ScriptPtr b = Script::create("Shared", "x", false);
        const ScriptPtr c = Script::create("Shared", "x", false);
        // A script named like another one's id: the id wins.
        const ScriptPtr d = Script::create(a->id(), "x", false);
        const ScriptList list{a, b, c, d};

        ScriptLookup::Result r = ScriptLookup::find(list, "Backup");
        QCOMPARE(r.outcome, ScriptLookup::Outcome::found);
        QCOMPARE(r.script, a);
        // Both `a`, by its id, and `d`, by its name, fit this text. The id is decisive, so the
        // result is `a` and not an ambiguous match.
        r = ScriptLookup::find(list, a->id());
        QCOMPARE(r.script, a);
        r = ScriptLookup::find(list, c->id());
        QCOMPARE(r.script, c);
        // Two scripts share the name, so none is chosen: the result holds their number for the
        // message and a null script, which a caller must not use without looking at the outcome.
        r = ScriptLookup::find(list, "Shared");
        QCOMPARE(r.outcome, ScriptLookup::Outcome::ambiguous);
        QCOMPARE(r.matches, 2);
        QVERIFY(!r.script);
        // Ids and names must match exactly. Another case, a space at the end, an empty text and an
        // id in lower case all miss, and nothing is trimmed or folded to find a near match.
        for (const QString& miss :
             {QString("backup"), QString("Backup "), QString(), a->id().toLower()}) {
            r = ScriptLookup::find(list, miss);
            QCOMPARE(r.outcome, ScriptLookup::Outcome::notFound);
            QVERIFY(!r.script);
        }
        // Gives an id only when exactly one script has the name. An empty string stands for both
        // "several" and "none", so a caller that must tell these apart needs find().
        QCOMPARE(ScriptLookup::uniqueIdForName(list, "Backup"), a->id());
        QCOMPARE(ScriptLookup::uniqueIdForName(list, "Shared"), QString());
        QCOMPARE(ScriptLookup::uniqueIdForName(list, "None"), QString());
    }

    // The names are written out here instead of being taken from the constants, because other
    // programs address the instance by them: a change in TarnwickBus would break those callers and
    // must fail this test first.
    void busNames() {
        QCOMPARE(TarnwickBus::serviceName(), QStringLiteral("io.tarnwick.Tarnwick"));
        QCOMPARE(TarnwickBus::objectPath(), QStringLiteral("/io/tarnwick/Tarnwick"));
        QCOMPARE(TarnwickBus::noSuchScriptError(),
                 QStringLiteral("io.tarnwick.Tarnwick.Error.NoSuchScript"));
    }
};

QTEST_GUILESS_MAIN(TestCommandLineParsing)
#include "tst_commandline.moc"
