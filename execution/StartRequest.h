#pragma once

#include "RunOrigin.h"
#include "Script.h"

#include <QMap>
#include <QString>
#include <QStringList>

// One start as its caller asks for it; the executor (ScriptExecutorManager::start) does the rest:
// the script's options, the parameters bound to its declarations, the policy while a run goes
// on, the origin for TARNWICK_TRIGGER and the history.
struct StartRequest {
    ScriptPtr script;
    RunOrigin origin = RunOrigin::window;
    // Values for the parameters the script declares, by name: one not given takes its default,
    // a name it does not declare or a required one without a value fails the start.
    QMap<QString, QString> parameters;
    // After "/bin/sh", "-c" and the file ("$4" is the first), unless the options drop those.
    QStringList arguments;
    // A path trigger's changed path (TARNWICK_TRIGGER_PATH).
    QString triggerPath;
};
