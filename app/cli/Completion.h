#pragma once

#include "ScriptDetails.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The candidates for the word being typed, for the shells' completion functions
// (`tarnwick __complete WORD...`, one candidate a line): commands, their options, script names
// and ids after `run`, run ids after `stop`.
class Completion {
public:
    Completion() = delete;

    struct Sources {
        std::function<QList<ScriptDetails>()> scripts; // the library
        std::function<QStringList()> runIds;           // the running instance's runs
        // The parameters a script (named by id or name) declares, for `--param NAME=`.
        std::function<QStringList(const QString& script)> parameterNames;
    };

    // `words` are the command line's words after the program name, the last one being the word
    // being completed (empty when the cursor stands after a blank). Candidates that hold a line
    // break are left out: one candidate a line cannot carry them.
    static QStringList candidates(const QStringList& words, const Sources& sources);

    // Asks the running instance, else reads the library file; prints the candidates.
    static int run(const QStringList& words);
};
