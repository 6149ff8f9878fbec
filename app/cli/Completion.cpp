/*
 * Prints the words that could stand at the end of a half-typed command line, one per line. run
 * chooses where scripts, run ids and parameter names come from, the running instance or the local
 * library, and hands them as callbacks to candidates. That function works out from the earlier
 * words whether a command, a parameter name, an option or an operand is being typed, and calls
 * just the source it needs.
 */
#include "Completion.h"

#include "Console.h"
#include "LocalCommands.h"
#include "RemoteCommands.h"
#include "ScriptOptionsStore.h"

#include <QDBusConnection>
#include <array>

namespace {

struct CommandWords {
    const char* name;
    // Unused places are null, but the row of run fills all five, so a reader must go by the
    // array's size and test each entry.
    std::array<const char*, 5> options; // null-terminated
    enum class Operand { none, script, run } operand;
};

// Every command and option that the parser takes (hidden ones excepted).
constexpr std::array<CommandWords, 8> commands{{
    {"list", {"--json", "--help", nullptr}, CommandWords::Operand::none},
    {"run",
     {"--wait", "--json", "--param", "--param-file", "--help"},
     CommandWords::Operand::script},
    {"stop", {"--help", nullptr, nullptr}, CommandWords::Operand::run},
    {"show", {"--help", nullptr, nullptr}, CommandWords::Operand::none},
    {"launcher", {"--help", nullptr, nullptr}, CommandWords::Operand::none},
    {"history", {"--limit", "--json", "--clear", "--help"}, CommandWords::Operand::script},
    {"log", {"--stdout", "--stderr", "--help"}, CommandWords::Operand::script},
    {"help", {nullptr, nullptr, nullptr}, CommandWords::Operand::none},
}};

bool isLaunchArgument(const QString& word) {
    return word.size() > 1 && word.startsWith(QLatin1Char('-')) &&
           !word.startsWith(QLatin1String("--"));
}

const CommandWords* findCommand(const QString& word) {
    for (const CommandWords& command : commands) {
        if (word == QLatin1String(command.name)) {
            return &command;
        }
    }
    return nullptr;
}

// The output has one candidate per line, so a name with a newline would fall apart into two. An
// empty prefix matches everything, and a name shared by several scripts appears once.
void addMatching(QStringList& into, const QString& candidate, const QString& prefix) {
    if (candidate.startsWith(prefix) && !candidate.contains(QLatin1Char('\n')) &&
        !into.contains(candidate)) {
        into.append(candidate);
    }
}

QStringList operandCandidates(const CommandWords& command, const QString& prefix,
                              const Completion::Sources& sources) {
    QStringList found;
    if (command.operand == CommandWords::Operand::script && sources.scripts) {
        // Fetched once for both passes, as the source may have to ask the running instance.
        const QList<ScriptDetails> scripts = sources.scripts();
        // Names first, as people type them; ids also complete (they never clash with names
        // in practice, and a name may be shared by several scripts).
        for (const ScriptDetails& script : scripts) {
            addMatching(found, script.name, prefix);
        }
        for (const ScriptDetails& script : scripts) {
            addMatching(found, script.id, prefix);
        }
    } else if (command.operand == CommandWords::Operand::run && sources.runIds) {
        for (const QString& id : sources.runIds()) {
            addMatching(found, id, prefix);
        }
    }
    return found;
}

} // namespace

QStringList Completion::candidates(const QStringList& words, const Sources& sources) {
    if (words.isEmpty()) {
        return {};
    }
    qsizetype index = 0;
    // A pair is skipped if it lies wholly before the last word, which is still being typed. For
    // "-platform offscreen li" index goes from 0 to 2, the last word, so command names are
    // offered; index cannot pass that word.
    while (index + 1 < words.size() - 1 && isLaunchArgument(words.at(index))) {
        index += 2; // a "-Key value" pair of the settings
    }
    const QString& current = words.last();
    QStringList found;
    if (index == words.size() - 1) {
        for (const CommandWords& command : commands) {
            addMatching(found, QLatin1String(command.name), current);
        }
        addMatching(found, QStringLiteral("--help"), current);
        addMatching(found, QStringLiteral("--version"), current);
        return found;
    }
    const CommandWords* command = findCommand(words.at(index));
    if (!command) {
        return {};
    }
    bool optionsEnded = false;
    bool operandGiven = false;
    QString operand;
    const bool takesParameters = QLatin1String(command->name) == QLatin1String("run");
    // Goes through the words between the command and the one being typed, to learn whether options
    // have ended and which operand came first.
    for (qsizetype i = index + 1; i < words.size() - 1; ++i) {
        const QString& word = words.at(i);
        if (!optionsEnded && word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && takesParameters &&
                   (word == QLatin1String("--param") || word == QLatin1String("--param-file"))) {
            // This may step onto the last word, which merely ends the loop; that word is dealt
            // with below.
            ++i; // its NAME=VALUE or NAME=PATH is no operand
        } else if (optionsEnded || !word.startsWith(QLatin1Char('-')) || word.size() == 1) {
            if (!operandGiven) {
                operand = word;
            }
            operandGiven = true;
        }
    }
    if (takesParameters && !optionsEnded) {
        // The previous word counts if it comes after the command. In "run Backup --param NA" it is
        // "--param", so a declared NAME is offered as "NAME=".
        const QString before =
            words.size() >= 2 && index < words.size() - 2 ? words.at(words.size() - 2) : QString();
        const bool afterParam =
            before == QLatin1String("--param") || before == QLatin1String("--param-file");
        const QString attached =
            current.startsWith(QLatin1String("--param-file=")) ? QStringLiteral("--param-file=")
            : current.startsWith(QLatin1String("--param="))    ? QStringLiteral("--param=")
                                                               : QString();
        // Must come before the option branch, because "--param=NA" starts with a dash too.
        // Candidates then carry the attached part, as in "--param=NAME=", or they would not match
        // the typed word. It returns even with nothing found, since no script or option fits in
        // this place.
        if (afterParam || !attached.isEmpty()) {
            const QString& prefix = attached;
            if (operandGiven && sources.parameterNames) {
                for (const QString& name : sources.parameterNames(operand)) {
                    addMatching(found, prefix + name + QLatin1Char('='), current);
                }
            }
            return found;
        }
    }
    if (!optionsEnded && current.startsWith(QLatin1Char('-'))) {
        for (const char* option : command->options) {
            if (option) {
                addMatching(found, QLatin1String(option), current);
            }
        }
        return found;
    }
    // One operand is all that gets completed; what follows it, such as the script's own arguments
    // after "--", is left alone.
    if (operandGiven) {
        return {};
    }
    return operandCandidates(*command, current, sources);
}

int Completion::run(const QStringList& words) {
    // The callbacks below hold references to remote and sources, so they must not outlive this
    // function. candidates calls them before it returns and keeps none.
    RemoteCommands remote(QDBusConnection::sessionBus());
    Sources sources;
    if (remote.instanceRunning()) {
        sources.scripts = [&remote] {
            // A failed request becomes an empty list, so completion offers nothing instead of
            // printing an error into the typed line.
            return remote.scriptDetails().value_or(QList<ScriptDetails>());
        };
        sources.runIds = [&remote] { return remote.runIds(); };
    } else {
        sources.scripts = [] {
            return LocalCommands::scriptDetails().value_or(QList<ScriptDetails>());
        };
        sources.runIds = [] { return QStringList(); };
    }
    sources.parameterNames = [&sources](const QString& script) {
        QString id;
        for (const ScriptDetails& details : sources.scripts()) {
            // An id wins over a name wherever it stands in the list. If "2" is the name of script
            // 1 and also the id of a later script, id first becomes "1" and then "2". Among equal
            // names the first one counts.
            if (details.id == script || (id.isEmpty() && details.name == script)) {
                id = details.id;
            }
        }
        QStringList names;
        if (!id.isEmpty()) {
            // The file the instance keeps up to date, read only here.
            const ScriptOptionsStore options;
            for (const ScriptParameter& parameter : options.options(id).parameters) {
                names << parameter.name;
            }
        }
        return names;
    };
    const QStringList found = candidates(words, sources);
    // Without a match nothing is printed, not even a newline, which would read as one empty
    // candidate.
    Console::out(found.isEmpty() ? QString() : found.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    return 0;
}
