#pragma once

#include "RunOrigin.h"
#include "ScriptOptions.h"

#include <QString>
#include <QStringList>

// Everything a start needs beyond the script itself. The default context is the plain start:
// the inherited environment and folder, no arguments, no limit, another run allowed.
struct RunContext {
    // What asked for it: TARNWICK_TRIGGER, and the history's record.
    RunOrigin origin = RunOrigin::window;
    // After "/bin/sh", "-c" and the file (so "$4" is the first), unless `argumentsFirst`.
    QStringList arguments;
    // Lines as the script's options hold them ("NAME=VALUE", "unset NAME").
    QStringList environment;
    // Empty: the folder of this program.
    QString workingFolder;
    int timeLimitMs = 0; // 0: none
    ScriptOptions::Policy policy = ScriptOptions::Policy::allowAnother;
    // Parameter values: each reaches the script as TARNWICK_PARAM_<name> (the name exactly as
    // declared) and, with `parametersAsArguments`, also as a positional argument before
    // `arguments`, in declaration order (a secret never: arguments are public).
    ParameterValues parameters;
    bool parametersAsArguments = false;
    // Without "/bin/sh", "-c" and the file before the arguments: "$1" is the first given.
    bool argumentsFirst = false;
    // A path trigger's changed path, as TARNWICK_TRIGGER_PATH (empty: the variable is unset).
    QString triggerPath;
};
