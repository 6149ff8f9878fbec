/*
 * Registers the ids of the store's scripts with the bindings manager, then sets the callback that
 * turns a pressed id back into a script and starts it.
 */
#include "HotKeyStartup.h"

#include "AppHotKeyManager.h"
#include "AppLogger.h"
#include "ScriptsManager.h"

namespace {

// The line that the record of a failed start names.
constexpr int startLine = 102;

} // namespace

void prepareHotKeysManager(AppHotKeyManager& manager, ScriptsManager& scriptsManager,
                           StartScript startScript) {
    QStringList ids;
    for (const auto& script : scriptsManager.scripts.value()) {
        ids << script->id();
    }
    manager.registerHotKeys(ids);
    // The script is looked up at each press, so one that has left the store since start-up is
    // logged instead of started. The store is held by reference, startScript by copy.
    manager.onHotKeyPressed = [&scriptsManager, startScript](const QString& id) {
        const ScriptPtr script = scriptsManager.script(id);
        if (!script) {
            AppLogger::error(QStringLiteral("script not found"));
            return;
        }
        if (!startScript) {
            return;
        }
        if (const auto error = startScript(script)) {
            AppLogger::error(*error, "prepareHotKeysManager()", startLine);
        }
    };
}

void prepareHotKeysManager(ScriptsManager& scriptsManager, StartScript startScript) {
    prepareHotKeysManager(AppHotKeyManager::shared(), scriptsManager, std::move(startScript));
}
