/*
 * Maps each run trigger to a fixed, untranslated word, one case per value.
 */
#include "RunContext.h"

QString RunContext::triggerName(RunTrigger trigger) {
    switch (trigger) {
    case RunTrigger::menu:
        return QStringLiteral("menu");
    case RunTrigger::window:
        return QStringLiteral("window");
    case RunTrigger::hotkey:
        return QStringLiteral("hotkey");
    case RunTrigger::commandLine:
        return QStringLiteral("command-line");
    case RunTrigger::schedule:
        return QStringLiteral("schedule");
    case RunTrigger::login:
        return QStringLiteral("login");
    case RunTrigger::wake:
        return QStringLiteral("wake");
    case RunTrigger::path:
        return QStringLiteral("path");
    }
    // Reached only by a value that matches no case above; the caller then gets a null string, not
    // a word.
    return {};
}
