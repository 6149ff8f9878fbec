#pragma once

#include "ScriptsManager.h"

#include <QString>

// Finds the script that a caller outside the program names: by its id, or else by its exact name.
// A name that several scripts share is refused, never guessed.
class ScriptLookup {
public:
    ScriptLookup() = delete;

    enum class Outcome { found, notFound, ambiguous };
    struct Result {
        Outcome outcome = Outcome::notFound;
        ScriptPtr script; // set when found
        int matches = 0;  // scripts with that name, when looked up by name
    };

    // An id (compared exactly) wins over names; names are compared exactly (case, blanks).
    static Result find(const ScriptList& scripts, const QString& idOrName);

    // The id of the one script with this name; empty when none or several have it.
    static QString uniqueIdForName(const ScriptList& scripts, const QString& name);
};
