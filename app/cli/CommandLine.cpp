/*
 * Turns the program's arguments into one Parsed value and supplies the fixed texts and exit
 * numbers that go with it. parse skips the leading settings pairs, takes the next word as the
 * command, sorts the rest into options and positionals in one loop, and then checks combinations
 * and counts, which can be judged only when everything has been read. An error ends parsing at
 * once, with a result that holds just Command::invalid and a message. Nothing is opened or looked
 * up here: a script name or a --param-file path is passed on as typed.
 */
#include "CommandLine.h"

#include "BuildConfig.h"

namespace {

// "-platform" passes, a lone "-" and "--json" do not. "-h" passes as well, which is why parse has
// to exclude it separately.
bool isLaunchArgument(const QString& argument) {
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-')) &&
           !argument.startsWith(QLatin1String("--"));
}

// The bare word "help" counts too, which suits the command position. Among a command's arguments
// parse leaves it out again, because a script may be called "help".
bool isHelp(const QString& argument) {
    return argument == QLatin1String("--help") || argument == QLatin1String("-h") ||
           argument == QLatin1String("help");
}

// "--param" or "--param-file" for either option, alone or with "=..." attached; else empty.
QString parameterOption(const QString& argument) {
    // What follows the option must be "=", so "--param-file=A=b" is not taken for "--param" with
    // something attached, and "--parameter" matches neither.
    for (const QLatin1String option : {QLatin1String("--param-file"), QLatin1String("--param")}) {
        if (argument == option ||
            (argument.startsWith(option) && argument.mid(option.size()).startsWith('='))) {
            return option;
        }
    }
    return {};
}

// Starts from a fresh Parsed, so that options gathered before the error do not reach the caller
// along with it.
CommandLine::Parsed invalid(const QString& error) {
    CommandLine::Parsed parsed;
    parsed.command = CommandLine::Command::invalid;
    parsed.error = error;
    return parsed;
}

} // namespace

CommandLine::Parsed CommandLine::parse(const QStringList& arguments) {
    // For "-platform offscreen list" index goes from 0 to 2 and "list" becomes the command. The
    // value is not looked at, so "-Key run" is one pair and leaves no command. A last "-Key"
    // without a value is not skipped and ends below as an unknown option.
    qsizetype index = 0;
    // "-Key value" pairs belong to the settings (and to Qt, for example "-platform offscreen").
    while (index < arguments.size() && isLaunchArgument(arguments.at(index)) &&
           arguments.at(index) != QLatin1String("-h") && index + 1 < arguments.size()) {
        index += 2;
    }
    // Reached for an empty list and for one made of pairs alone; the default Parsed stands for
    // starting the application.
    if (index >= arguments.size()) {
        return {};
    }
    const QString& word = arguments.at(index++);
    Parsed parsed;
    // Help and version return before the remaining arguments are looked at, so "--version extra"
    // is no error.
    if (isHelp(word)) {
        parsed.command = Command::help;
        return parsed;
    }
    if (word == QLatin1String("--version")) {
        parsed.command = Command::version;
        return parsed;
    }
    if (word == QLatin1String("__complete")) {
        parsed.command = Command::complete;
        // One leading "--" is dropped and the rest is handed over unparsed: the words may be
        // unfinished, and a "--help" among them is text to complete, not a request. A second "--"
        // stays, as it belongs to the line being completed.
        if (index < arguments.size() && arguments.at(index) == QLatin1String("--")) {
            ++index;
        }
        parsed.words = arguments.mid(index);
        return parsed;
    }
    // Both the least and the most positionals the command takes. For history it is raised after
    // the loop, when a name was given.
    int positionalsWanted = 0;
    if (word == QLatin1String("list")) {
        parsed.command = Command::list;
    } else if (word == QLatin1String("run")) {
        parsed.command = Command::run;
        positionalsWanted = 1;
    } else if (word == QLatin1String("stop")) {
        parsed.command = Command::stop;
        positionalsWanted = 1;
    } else if (word == QLatin1String("show")) {
        parsed.command = Command::show;
    } else if (word == QLatin1String("launcher")) {
        parsed.command = Command::launcher;
    } else if (word == QLatin1String("history")) {
        parsed.command = Command::history;
    } else if (word == QLatin1String("log")) {
        parsed.command = Command::log;
        positionalsWanted = 1;
    } else if (word.startsWith(QLatin1Char('-'))) {
        // Options belong after their command, so a leading "--json" also ends here.
        return invalid(QStringLiteral("unknown option %1").arg(word));
    } else {
        return invalid(QStringLiteral("unknown command %1").arg(word));
    }

    QStringList positionals;
    bool optionsEnded = false;
    // The order of the branches matters. Each option is tested together with the commands that
    // know it, then comes the catch-all for a leading dash, and what is left is a positional. An
    // option of another command fails its test and reaches the catch-all: "list --wait" gives
    // "unknown option --wait for list".
    for (; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        if (!optionsEnded && argument == QLatin1String("--")) {
            // Just the first "--" is swallowed. In "run X -- -- a" the script gets "--" and "a".
            optionsEnded = true;
        } else if (!optionsEnded && isHelp(argument) && argument != QLatin1String("help")) {
            // A fresh Parsed drops the target and options read so far. The first finding wins:
            // "run --help --bad" shows help, "run --bad --help" is an error.
            Parsed help;
            help.command = Command::help;
            return help;
        } else if (!optionsEnded && argument == QLatin1String("--wait") &&
                   parsed.command == Command::run) {
            parsed.wait = true;
        } else if (!optionsEnded && argument == QLatin1String("--json") &&
                   (parsed.command == Command::run || parsed.command == Command::list ||
                    parsed.command == Command::history)) {
            parsed.json = true;
        } else if (!optionsEnded && parsed.command == Command::history &&
                   (argument == QLatin1String("--limit") ||
                    argument.startsWith(QLatin1String("--limit=")))) {
            // "--limit=" is eight characters long, so "--limit=20" leaves "20". For a bare
            // "--limit" this is empty and is replaced by the next argument.
            QString value = argument.mid(8);
            if (argument == QLatin1String("--limit")) {
                // Moving index on consumes the value, which the loop would otherwise read as a
                // positional. The next argument is taken whatever it looks like, so "--limit
                // --json" complains about "--json".
                if (++index >= arguments.size()) {
                    return invalid(QStringLiteral("--limit needs a number"));
                }
                value = arguments.at(index);
            }
            bool ok = false;
            parsed.limit = value.toInt(&ok);
            // toInt clears ok for empty text, for anything but a number and for one too large for
            // an int. Zero is refused because a limit of 0 means that all runs are wanted.
            if (!ok || parsed.limit <= 0) {
                return invalid(
                    QStringLiteral("--limit needs a positive number, not %1").arg(value));
            }
        } else if (const QString option = parameterOption(argument);
                   !optionsEnded && parsed.command == Command::run && !option.isEmpty()) {
            const bool fromFile = option == QLatin1String("--param-file");
            const QString what =
                fromFile ? QStringLiteral("NAME=PATH") : QStringLiteral("NAME=VALUE");
            // Skips the option and its "=": "--param" has seven characters, so "--param=A=b"
            // leaves "A=b".
            QString pair = argument.mid(option.size() + 1);
            if (argument == option) {
                if (++index >= arguments.size()) {
                    return invalid(QStringLiteral("%1 needs %2").arg(option, what));
                }
                pair = arguments.at(index);
            }
            // The first "=" separates, so a value may contain more of them: "URL=a=b" gives the
            // name "URL" and the value "a=b".
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            // -1 means there is no "=", 0 that the name is empty. "NAME=" is accepted for --param
            // and sets an empty value, but for --param-file it would leave no path.
            if (equals <= 0 || (fromFile && equals == pair.size() - 1)) {
                return invalid(QStringLiteral("%1 needs %2, not %3").arg(option, what, pair));
            }
            const QString name = pair.left(equals);
            // Both maps are searched, so "--param A=1 --param-file A=f" is refused as well.
            // Without this check insert would silently replace an earlier value in the same map.
            if (parsed.parameters.contains(name) || parsed.parameterFiles.contains(name)) {
                return invalid(QStringLiteral("%1 %2 is given twice").arg(option, name));
            }
            (fromFile ? parsed.parameterFiles : parsed.parameters)
                .insert(name, pair.mid(equals + 1));
        } else if (!optionsEnded && parsed.command == Command::history &&
                   argument == QLatin1String("--clear")) {
            parsed.clear = true;
        } else if (!optionsEnded && parsed.command == Command::log &&
                   argument == QLatin1String("--stdout")) {
            parsed.onlyStdout = true;
        } else if (!optionsEnded && parsed.command == Command::log &&
                   argument == QLatin1String("--stderr")) {
            parsed.onlyStderr = true;
        } else if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            // A lone "-" is exempt and becomes a positional.
            return invalid(QStringLiteral("unknown option %1 for %2").arg(argument, word));
        } else if (optionsEnded && parsed.command == Command::run && !positionals.isEmpty()) {
            // The name may itself come after "--", hence the test for a positional: "run -- -x a"
            // takes "-x" as the script and "a" as its argument.
            parsed.scriptArguments.append(argument);
        } else {
            positionals.append(argument);
        }
    }
    // The combination checks wait until the loop is done, so the order in which the options were
    // typed makes no difference.
    if (parsed.json && parsed.wait) {
        return invalid(QStringLiteral("--json and --wait cannot be combined: --wait prints the "
                                      "script's own output"));
    }
    if (parsed.onlyStdout && parsed.onlyStderr) {
        return invalid(QStringLiteral("--stdout and --stderr cannot be combined: without either, "
                                      "log prints both"));
    }
    // The loop accepts no limit below 1, so a positive one tells that --limit was given.
    if (parsed.clear && (parsed.json || parsed.limit > 0)) {
        return invalid(QStringLiteral("--clear cannot be combined with --json or --limit"));
    }
    // Raising the number lets the code below store the name as the target. Without a name the
    // target stays empty, which stands for the runs of all scripts.
    if (parsed.command == Command::history && positionals.size() == 1) {
        positionalsWanted = 1; // the script is optional
    }
    // Of the commands, run, stop and log can get here, since history asks for a name just when it
    // has one. That leaves stop for the last message.
    if (positionals.size() < positionalsWanted) {
        return invalid(parsed.command == Command::run
                           ? QStringLiteral("run needs the name or id of a script")
                       : parsed.command == Command::log
                           ? QStringLiteral("log needs the id of a run or the name of a script")
                           : QStringLiteral("stop needs the id of a run"));
    }
    // For "run X a" the message names "a" and points to "--", the way to hand it to the script.
    if (positionals.size() > positionalsWanted) {
        return invalid(parsed.command == Command::run
                           ? QStringLiteral("too many arguments for run: %1 (arguments for the "
                                            "script go after \"--\")")
                                 .arg(positionals.at(positionalsWanted))
                           : QStringLiteral("too many arguments for %1: %2")
                                 .arg(word, positionals.at(positionalsWanted)));
    }
    // The two checks above leave exactly as many positionals as wanted, so first() has an element.
    // An empty one, as from a quoted unset shell variable, is refused here instead of being looked
    // up as a name.
    if (positionalsWanted == 1) {
        parsed.target = positionals.first();
        if (parsed.target.isEmpty()) {
            return invalid(QStringLiteral("%1 needs a non-empty argument").arg(word));
        }
    }
    return parsed;
}

// The numbers under "Exit status" repeat by hand the constants of the class and the 128+N of
// exitStatus, and the synopsis repeats the options that parse takes, so a change there needs one
// here too. Doubled backslashes print as single ones.
QString CommandLine::usage() {
    return QStringLiteral(
        "Usage:\n"
        "  tarnwick                      start Tarnwick (or show the window of the running one)\n"
        "  tarnwick list [--json]        list the scripts: id, name, category, built-in or user\n"
        "                                (--json: id, name, category, language, builtIn,\n"
        "                                hotKey, linkedFile, as one JSON array)\n"
        "  tarnwick run NAME-OR-ID       start a script in the running Tarnwick; prints the run's "
        "id\n"
        "  tarnwick run NAME-OR-ID [--wait] -- ARG...\n"
        "                                give the script arguments: \"$4\" is the first (after\n"
        "                                /bin/sh, -c and its file), \"$1\" when the script's run\n"
        "                                options pass arguments as $1, $2, ...\n"
        "  tarnwick run NAME-OR-ID --param NAME=VALUE ...\n"
        "                                give a value to a parameter the script declares; it\n"
        "                                gets it as TARNWICK_PARAM_NAME (NAME as declared).\n"
        "                                Not given: its default; a required one without a\n"
        "                                value, or a name not declared, is an error (64)\n"
        "                                Other users see VALUE in the process list: give a\n"
        "                                secret with --param-file instead\n"
        "  tarnwick run NAME-OR-ID --param-file NAME=PATH ...\n"
        "                                the value is the file's content, its last newline\n"
        "                                dropped (a NUL is refused); PATH \"-\": standard input,\n"
        "                                not echoed on a terminal. Unreadable, or a pipe that\n"
        "                                gives nothing for 10 s: an error (64)\n"
        "  tarnwick run NAME-OR-ID --json\n"
        "                                print the run's id as {\"runId\": \"...\"}\n"
        "  tarnwick run NAME-OR-ID --wait\n"
        "                                also print the run's output until it ends and exit\n"
        "                                with the script's exit status\n"
        "  tarnwick stop RUN-ID          interrupt a run (SIGINT to its process group), or\n"
        "                                drop a queued start\n"
        "  tarnwick show                 show the main window (starting Tarnwick if needed)\n"
        "  tarnwick launcher             open the quick launcher to find and run a script\n"
        "                                (bind it to a desktop shortcut, e.g. on Wayland)\n"
        "  tarnwick history [NAME] [--limit N] [--json]\n"
        "                                the recorded runs (of one script), newest first: id,\n"
        "                                script, start, duration, outcome (tab, newline and\n"
        "                                backslash in a field written \\t, \\n, \\\\ as by list);\n"
        "                                --json: id, scriptId, script, trigger, start, end,\n"
        "                                durationMs, outcome, exitCode, signal, stopped,\n"
        "                                timedOut, endUnknown, outputBytes, omittedBytes,\n"
        "                                arguments, parameters. A NAME without a recorded\n"
        "                                run: 127\n"
        "  tarnwick history --clear [NAME]\n"
        "                                remove the recorded runs (of one script)\n"
        "  tarnwick log RUN-ID|NAME [--stdout|--stderr]\n"
        "                                print a recorded run's output (NAME: its last run) and\n"
        "                                exit with that run's exit status\n"
        "  tarnwick --help | -h | help | --version\n"
        "  --                            ends a command's options: a script name or an\n"
        "                                argument may then start with a dash\n"
        "\n"
        "A script is named by its id or by its exact name; a name that several scripts share\n"
        "is refused (use the id that `tarnwick list` shows). The script runs exactly as from\n"
        "the tray menu: its text is written to a new private file, which is executed.\n"
        "\n"
        "Without a running Tarnwick, `run` runs the script itself from the library file\n"
        "(read-only, no window, no display needed), prints its output and waits for its end;\n"
        "`list` reads the library file.\n"
        "\n"
        "A script whose run options queue its starts (or stop the running one first) and that\n"
        "is running gets a queued start: `run` prints the id its run will have and \"Queued\n"
        "behind the running one.\" on standard error; `run --wait` waits for that run to begin\n"
        "and end (125 when the queued start is dropped first).\n"
        "\n"
        "run --wait writes the script's standard output and standard error, byte for byte, to\n"
        "its own. Ctrl-C while waiting stops the run as the stop button does (SIGINT), a second\n"
        "one forces it (SIGTERM, then SIGKILL), a third gives up waiting. SIGTERM or SIGHUP\n"
        "stops the run and ends the command at once with 143 or 129, as `timeout` expects.\n"
        "\n"
        "Every run is recorded in $XDG_STATE_HOME/io.tarnwick.Tarnwick/runs (by default\n"
        "~/.local/state/...): the last 100 runs of each script, 500 MB in all.\n"
        "\n"
        "Exit status:\n"
        "  0        done (run --wait, log: the script exited with 0)\n"
        "  1-255    run --wait, log: the script's own exit status; 128+N when signal N killed it\n"
        "  64       wrong command line, a parameter the script does not declare, a\n"
        "           required parameter without a value, or a --param-file not read\n"
        "  75       run started by a trigger's systemd timer: ignored, as the script's policy\n"
        "           asks, while its earlier run goes on\n"
        "  125      Tarnwick could not do it: ambiguous name, no such run, Tarnwick not\n"
        "           running (stop), a run whose end is unknown (log), a damaged record,\n"
        "           unreadable library, no answer on the session bus\n"
        "  126      the script is empty or cannot be executed (for example no #! line)\n"
        "  127      no script has that id or name; no recorded run (history NAME, log)\n"
        "A script may itself exit with 64 or 125 to 127; the message on standard error tells.\n"
        "\n"
        "Launch arguments of the settings (for example -CUSTOM_APPLICATION_SUPPORT_DIRECTORY\n"
        "DIR) go before the command.\n");
}

QString CommandLine::versionText() {
    return QStringLiteral("tarnwick ") + QString::fromUtf8(BuildConfig::version) +
           QLatin1Char('\n');
}

// A signal takes precedence over an exit code: signal 9 gives 137 even if a code is set as well.
int CommandLine::exitStatus(std::optional<int> exitCode, std::optional<int> signal) {
    if (signal) {
        return 128 + *signal;
    }
    if (exitCode) {
        // A process can hand on just eight bits of its status, so 256 becomes 0 and -1 becomes
        // 255.
        return *exitCode & 0xff;
    }
    // Neither value means that the end of the run is unknown, which must not look like success.
    return failed;
}
