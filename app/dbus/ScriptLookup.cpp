/*
 * Resolves a text to one script in two passes over the list, ids first and names second, so a
 * script whose name equals another's id cannot hide that other one. Null entries in the list are
 * skipped.
 */
#include "ScriptLookup.h"

ScriptLookup::Result ScriptLookup::find(const ScriptList& scripts, const QString& idOrName) {
    Result result;
    if (idOrName.isEmpty()) {
        return result;
    }
    for (const ScriptPtr& script : scripts) {
        if (script && script->id() == idOrName) {
            // `matches` stays 0 here, as it counts names only.
            result.outcome = Outcome::found;
            result.script = script;
            return result;
        }
    }
    for (const ScriptPtr& script : scripts) {
        if (script && script->name() == idOrName) {
            // Only the first match is kept, but counting goes on: two scripts named "Backup" give
            // matches = 2, and the script kept is dropped again below.
            if (++result.matches == 1) {
                result.script = script;
            }
        }
    }
    if (result.matches == 1) {
        result.outcome = Outcome::found;
    } else if (result.matches > 1) {
        result.outcome = Outcome::ambiguous;
        result.script.reset();
    }
    return result;
}

QString ScriptLookup::uniqueIdForName(const ScriptList& scripts, const QString& name) {
    ScriptPtr match;
    for (const ScriptPtr& script : scripts) {
        if (script && script->name() == name) {
            if (match) {
                return {};
            }
            match = script;
        }
    }
    return match ? match->id() : QString();
}
