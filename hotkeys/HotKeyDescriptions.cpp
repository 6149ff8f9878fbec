/*
 * Finds a registration by its number in HotKeyManager's list and joins it with the script library
 * to get the texts that describe it.
 */
#include "HotKeyDescriptions.h"

#include "HotKeyManager.h"
#include "Script.h"
#include "ScriptsManager.h"

std::optional<HotKeyDescription> describeHotKey(std::uint32_t hotKeyNumber) {
    for (const auto& data : HotKeyManager::registeredHotKeys()) {
        if (data.hotKeyId != hotKeyNumber) {
            continue;
        }
        // The id fills the description until a script with a non-empty name is found.
        HotKeyDescription description{data.identifier, data.identifier, data.key};
        if (const ScriptPtr script = ScriptsManager::shared().script(data.identifier)) {
            if (!script->name().isEmpty()) {
                description.description = script->name();
            }
        }
        return description;
    }
    return std::nullopt;
}
