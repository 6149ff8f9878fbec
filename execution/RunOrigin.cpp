/*
 * Gives an origin its name for scripts or for the history, and turns a stored name back into an
 * origin. Reading back compares the name with what historyName answers for each origin, so there
 * is no second table to keep in step.
 */
#include "RunOrigin.h"

QString RunOrigins::environmentName(RunOrigin origin) {
    switch (origin) {
    case RunOrigin::menu:
        return QStringLiteral("menu");
    case RunOrigin::window:
    case RunOrigin::launcher:
        return QStringLiteral("window");
    case RunOrigin::hotkey:
        return QStringLiteral("hotkey");
    case RunOrigin::bus:
    case RunOrigin::commandLine:
        return QStringLiteral("command-line");
    case RunOrigin::schedule:
        return QStringLiteral("schedule");
    case RunOrigin::login:
        return QStringLiteral("login");
    case RunOrigin::wake:
        return QStringLiteral("wake");
    case RunOrigin::path:
        return QStringLiteral("path");
    }
    return {};
}

QString RunOrigins::historyName(RunOrigin origin) {
    switch (origin) {
    case RunOrigin::hotkey:
        return QStringLiteral("hot key");
    case RunOrigin::launcher:
        return QStringLiteral("launcher");
    case RunOrigin::bus:
        return QStringLiteral("bus");
    case RunOrigin::commandLine:
        return QStringLiteral("command line");
    // The other origins share the environment's name. An origin that shares its environment name
    // with another, as the launcher does with the window, needs its own case above, or it would
    // read back as the other.
    default:
        return environmentName(origin);
    }
}

std::optional<RunOrigin> RunOrigins::fromHistory(const QString& name) {
    for (const RunOrigin origin : all) {
        if (name == historyName(origin)) {
            return origin;
        }
    }
    // The environment's other names already matched in the loop. "command-line" was also given for
    // the bus, so such a record comes back as commandLine either way.
    if (name == QLatin1String("hotkey")) {
        return RunOrigin::hotkey;
    }
    if (name == QLatin1String("command-line")) {
        return RunOrigin::commandLine;
    }
    return std::nullopt;
}
