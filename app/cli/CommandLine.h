#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The command line of the tarnwick binary: without a command it starts the application; with one
// it talks to the running instance over the session bus (or, for `run` and `list` without an
// instance, reads the library itself).
class CommandLine {
public:
    CommandLine() = delete;

    enum class Command {
        startApplication, // no command
        help,
        version,
        list,
        run,
        stop,
        show,
        launcher, // open the quick launcher (starting Tarnwick if needed)
        history,  // the recorded runs: `history [NAME] [--limit N] [--json] [--clear]`
        log,      // a recorded run's output: `log RUN-ID|NAME [--stdout|--stderr]`
        complete, // hidden: `__complete WORD...`, for the shells' completion functions
        invalid,
    };

    struct Parsed {
        Command command = Command::startApplication;
        QString target; // run: the script's id or name; stop: the run's id; history, log
        QStringList scriptArguments;       // run: what follows "--" and the name
        QMap<QString, QString> parameters; // run: --param NAME=VALUE, by name
        // run: --param-file NAME=PATH, by name ("-": standard input); read before the start
        QMap<QString, QString> parameterFiles;
        bool wait = false;
        bool json = false;       // list, run: print JSON (see docs/guide.md for the schema)
        int limit = 0;           // history: the newest N runs only (0: all)
        bool clear = false;      // history: remove the runs (of NAME, or all) instead
        bool onlyStdout = false; // log
        bool onlyStderr = false; // log
        QStringList words;       // complete: the words to complete, the last one being typed
        QString error;           // invalid: what is wrong, one line
    };

    // `arguments` without the program. Launch arguments ("-Key value" pairs, as the settings
    // take them) may stand before the command; "--" ends the options of a command.
    static Parsed parse(const QStringList& arguments);

    // The text of --help.
    static QString usage();
    // The text of --version.
    static QString versionText();

    // The status `tarnwick run` exits with for a run that ended: its exit code, or 128 + the
    // number of the signal that killed it, as shells report it.
    static int exitStatus(std::optional<int> exitCode, std::optional<int> signal);

    // Exit codes of the command line itself.
    static constexpr int usageError = 64;   // a wrong command line
    static constexpr int ignored = 75;      // a timer's start ignored by the policy (EX_TEMPFAIL)
    static constexpr int failed = 125;      // Tarnwick could not do it (the message says why)
    static constexpr int cannotStart = 126; // the script is empty or cannot be executed
    static constexpr int notFound = 127;    // no script has that id or name
};
