#pragma once

#include "AppError.h"

#include <functional>
#include <memory>
#include <optional>

class AppHotKeyManager;
class Script;
class ScriptsManager;

// Starts a script; answers the error when it could not (the executor's startExecution(of:)).
using StartScript = std::function<std::optional<AppError>(const std::shared_ptr<Script>& script)>;

// The application's hot-key start-up step: takes AppHotKeyManager::shared() (which installs the
// handler and reads "HotKeys.json"), registers the bindings of the store's scripts and makes a
// bound hot key start its script: the first script of `scriptsManager` with the id, else the
// error "script not found"; a failed start is logged naming "prepareHotKeysManager()".
// `scriptsManager` must outlive the hot keys (the application's store does).
void prepareHotKeysManager(ScriptsManager& scriptsManager, StartScript startScript);
// The same with a given bindings manager (tests).
void prepareHotKeysManager(AppHotKeyManager& manager, ScriptsManager& scriptsManager,
                           StartScript startScript);
