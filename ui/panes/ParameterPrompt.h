#pragma once

#include "ExecutionResult.h"
#include "Script.h"
#include "StartRequest.h"

#include <QString>
#include <functional>

class ParameterDialog;
class ParameterMemory;
class QWidget;
class ScriptExecutorManager;
class SecretStore;

// Every start from the desktop (tray, window, hot key, quick launcher) goes through here: a
// script that declares parameters first shows its form, and starts when the form is accepted
// (not at all when it is cancelled); any other script starts at once, as before. Secrets
// remembered in the keyring are looked up first: when all are found and the other values bind
// as the form would start, the script starts without a form.
class ParameterPrompt {
public:
    ParameterPrompt() = delete;

    using Done = std::function<void(const ExecutionResult&)>;

    // Where the forms' last values are kept (none: the defaults each time).
    static void setMemory(ParameterMemory* memory);
    static ParameterMemory* memory();
    // The keyring for the secrets remembered there (none: they are asked for each time).
    static void setSecretStore(SecretStore* store);

    // Starts the request with the executor, after the form when the script declares parameters
    // (the form's values then stand for the request's). `done` gets the start's result: at once,
    // or when the form is accepted. Answers whether the start happened now (false: a form is
    // shown, or the script has parameters and its form is already open, which is raised).
    static bool start(ScriptExecutorManager& executor, const StartRequest& request, Done done,
                      QWidget* parent = nullptr);

    // The form shown now for a script (tests, and to raise it instead of opening a second).
    static ParameterDialog* openForm(const QString& scriptId);
};
