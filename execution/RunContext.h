#pragma once

#include "ScriptOptions.h"

#include <QString>
#include <QStringList>

// What started a run; it reaches the script as TARNWICK_TRIGGER.
enum class RunTrigger { menu, window, hotkey, commandLine, schedule };

// Everything a start needs beyond the script itself. The default context is the plain start:
// the inherited environment and folder, no arguments, no limit, another run allowed.
struct RunContext {
    RunTrigger trigger = RunTrigger::window;
    // After "/bin/sh", "-c" and the file: "$1" in the script is the first.
    QStringList arguments;
    // Lines as the script's options hold them ("NAME=VALUE", "unset NAME").
    QStringList environment;
    // Empty: the folder of this program.
    QString workingFolder;
    int timeLimitMs = 0; // 0: none
    ScriptOptions::Policy policy = ScriptOptions::Policy::allowAnother;

    // "menu", "window", "hotkey", "command-line", "schedule".
    static QString triggerName(RunTrigger trigger);
};
