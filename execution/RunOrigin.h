#pragma once

#include <QString>
#include <optional>

// How a run was asked for. The script sees it as TARNWICK_TRIGGER (environmentName) and the
// history records it (historyName); both names come from here alone. Later ways of starting
// (status scripts, remote runs) get a value here and a name in each list.
enum class RunOrigin {
    menu,
    window,
    hotkey,
    launcher,
    bus,
    commandLine,
    schedule,
    login,
    wake,
    path,
};

class RunOrigins {
public:
    RunOrigins() = delete;

    // "menu", "window", "hotkey", "command-line", "schedule", "login", "wake", "path": the names
    // scripts were given before the launcher and the bus had names of their own, so the launcher
    // says "window" and the bus "command-line".
    static QString environmentName(RunOrigin origin);
    // "menu", "window", "hot key", "launcher", "bus", "command line", "schedule", "login",
    // "wake", "path": as the history stores and shows it.
    static QString historyName(RunOrigin origin);
    // The origin of a history record's name; the environment's names are read too. None for a
    // name this version does not know (a later one's), or an empty one.
    static std::optional<RunOrigin> fromHistory(const QString& name);
    // Every origin, in the enum's order (tests, tables).
    static constexpr RunOrigin all[] = {
        RunOrigin::menu, RunOrigin::window,      RunOrigin::hotkey,   RunOrigin::launcher,
        RunOrigin::bus,  RunOrigin::commandLine, RunOrigin::schedule, RunOrigin::login,
        RunOrigin::wake, RunOrigin::path,
    };
};
