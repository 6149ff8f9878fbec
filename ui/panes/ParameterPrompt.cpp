/*
 * Decides whether a start request runs at once, after a form, or after a look in the keyring.
 * `start` tries the routes in this order: no parameters to ask for, a form already open, no
 * keyring needed, a lookup already under way, and last a new lookup. Forms and lookups answer
 * after `start` has returned, so their callbacks hold copies of the request and the options, and
 * reach the executor and the parent widget through QPointers. Two maps by script id hold a script
 * to one form and one lookup at a time.
 */
#include "ParameterPrompt.h"

#include "AppLogger.h"
#include "KeyringLookup.h"
#include "ParameterDialog.h"
#include "ParameterMemory.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"

#include <QMap>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {

// Both pointers are borrowed: nothing here deletes them, and null switches the feature off.
ParameterMemory* memoryValue = nullptr;
SecretStore* secretStoreValue = nullptr;

// How long a start waits for the keyring before it shows the form anyway.
constexpr int keyringGraceMs = 400;

// A form deletes itself on closing, which turns its entry null but leaves the key in the map. A
// null value therefore means the same as no entry: no form is open.
QMap<QString, QPointer<ParameterDialog>>& openForms() {
    static QMap<QString, QPointer<ParameterDialog>> forms;
    return forms;
}

// The starts waiting for the keyring, by script id.
QMap<QString, QPointer<QObject>>& keyringLookups() {
    static QMap<QString, QPointer<QObject>> lookups;
    return lookups;
}

} // namespace

void ParameterPrompt::setMemory(ParameterMemory* memory) {
    memoryValue = memory;
}

ParameterMemory* ParameterPrompt::memory() {
    return memoryValue;
}

ParameterDialog* ParameterPrompt::openForm(const QString& scriptId) {
    return openForms().value(scriptId).data();
}

namespace {

// Starts with these values for the parameters; `done` gets the result.
void startWith(ScriptExecutorManager& executor, StartRequest request,
               const QMap<QString, QString>& values, const ParameterPrompt::Done& done) {
    // The folder and environment as they are now: they may have changed meanwhile.
    request.parameters = values;
    const ExecutionResult result = executor.start(request);
    // Calling an empty std::function throws, and a caller may pass no `done`.
    if (done) {
        done(result);
    }
}

// What the form's "Remember in the keyring" boxes and typed secrets ask of the keyring and of
// the options: a value typed is stored, a box turned on or off changes the option (turned off,
// the clean-up removes the item).
void keepInKeyring(ScriptExecutorManager& executor, const ScriptPtr& script,
                   const ParameterDialog& dialog, ScriptOptions options) {
    const QMap<QString, QString> values = dialog.values();
    // `options` is this function's own copy, so the loop may change it freely; it reaches the
    // store only when some box differs from its option.
    bool changed = false;
    for (ScriptParameter& parameter : options.parameters) {
        if (!parameter.isSecret()) {
            continue;
        }
        const bool remember = dialog.remembersInKeyring(parameter.name);
        changed = changed || remember != parameter.keyring;
        parameter.keyring = remember;
        const QString value = values.value(parameter.name);
        // A value that came from the keyring is there already, and an empty one gives nothing to
        // save. With the box ticked and a new value typed, the item is written.
        if (remember && secretStoreValue && !value.isEmpty() &&
            !dialog.valueFromKeyring(parameter.name)) {
            // Copied for the callback, which may run after `options` and its parameters are gone.
            const QString name = parameter.name;
            secretStoreValue->store(
                script->id(), name, SecretStore::itemLabel(script->name(), parameter.shownLabel()),
                value, &executor, [name](const SecretStore::Answer& answer) {
                    // A successful save is reported as `found` too; any other status is logged,
                    // and the start goes on regardless.
                    if (answer.status != SecretStore::Status::found) {
                        AppLogger::error(
                            QStringLiteral("the secret %1 could not be saved in the keyring: %2")
                                .arg(name, SecretStore::explain(answer)));
                    }
                });
        }
    }
    if (changed && executor.optionsStore()) {
        executor.optionsStore()->setOptions(std::move(options));
    }
}

// Shows the form without blocking: this returns while the form is still open, and the start
// happens in the `accepted` handler. The pointer returned is good only until the form closes, so a
// caller that keeps it needs a QPointer.
ParameterDialog* openDialog(ScriptExecutorManager& executor, const StartRequest& request,
                            const ParameterPrompt::Done& done, QWidget* parent,
                            const ScriptOptions& options) {
    const ScriptPtr& script = request.script;
    const QString id = script->id();
    // Only the form gets this context; the later start goes by the request.
    const RunContext base = executor.contextFor(script, request.origin, request.arguments);
    const QMap<QString, QString> last =
        memoryValue ? memoryValue->values(id) : QMap<QString, QString>();
    auto* dialog = new ParameterDialog(script->name(), options.parameters, last, base, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    openForms().insert(id, dialog);
    // The form may outlive the executor; accepting it then does nothing.
    QPointer<ScriptExecutorManager> target(&executor);
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, target, request, done, options] {
        if (!target) {
            return;
        }
        if (memoryValue) {
            memoryValue->setValues(request.script->id(), dialog->rememberedValues());
        }
        // Before the start, so that a changed keyring option is already stored when the executor
        // runs the script.
        keepInKeyring(*target, request.script, *dialog, options);
        startWith(*target, request, dialog->values(), done);
    });
    QObject::connect(
        dialog, &ParameterDialog::forgetRequested, dialog, [dialog, id](const QString& name) {
            if (!secretStoreValue) {
                return;
            }
            secretStoreValue->forget(id, name, dialog, [name](const SecretStore::Answer& answer) {
                // `missing` is no error here: an item that is not there is as good as forgotten.
                if (answer.status != SecretStore::Status::found &&
                    answer.status != SecretStore::Status::missing) {
                    AppLogger::error(QStringLiteral("the saved secret %1 could "
                                                    "not be forgotten: %2")
                                         .arg(name, SecretStore::explain(answer)));
                }
            });
        });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

} // namespace

void ParameterPrompt::setSecretStore(SecretStore* store) {
    secretStoreValue = store;
}

bool ParameterPrompt::start(ScriptExecutorManager& executor, const StartRequest& request, Done done,
                            QWidget* parent) {
    const ScriptPtr& script = request.script;
    // One copy serves the whole wait, so the parameters looked up are the ones the form shows. A
    // request without a script gets empty options and goes straight to the executor, whose result
    // tells the outcome.
    const ScriptOptions options = script && executor.optionsStore()
                                      ? executor.optionsStore()->options(script->id())
                                      : ScriptOptions{};
    if (!script || options.parameters.empty()) {
        const ExecutionResult result = executor.start(request);
        if (done) {
            done(result);
        }
        return true;
    }
    const QString id = script->id();
    // The open form keeps its own request; the new one is dropped and its `done` is not called.
    if (ParameterDialog* open = openForm(id)) {
        open->raise();
        open->activateWindow();
        return false;
    }
    if (!secretStoreValue || !KeyringLookup::wanted(options.parameters)) {
        openDialog(executor, request, done, parent, options);
        return false;
    }
    if (keyringLookups().value(id)) {
        return false; // a start of it waits for the keyring already
    }
    // The keyring first: found, the start may need no form at all. One that takes its time (or
    // asks the user to unlock it) gets the form meanwhile, which it fills when it answers.
    struct Waiting {
        bool answered = false;
        // Kept apart from `form`, which turns null when the user closes the form: `formShown` with
        // a null `form` means cancelled, while a null `form` alone would look like one never
        // opened.
        bool formShown = false;
        QPointer<ParameterDialog> form;
    };
    // Shared by the timer and the answer, whichever comes first, and it lives as long as either
    // callback does.
    auto state = std::make_shared<Waiting>();
    auto* context = new QObject;
    // Entered before the lookup runs, because the answer is what removes it.
    keyringLookups().insert(id, context);
    QPointer<ScriptExecutorManager> target(&executor);
    // If the parent is destroyed during the wait, the form opens without one.
    QPointer<QWidget> owner(parent);
    // With an answer after 150 ms the timer opens nothing; with one after 900 ms the form has been
    // up since 400 ms and is filled then.
    QTimer::singleShot(keyringGraceMs, context, [=] {
        if (state->answered || !target) {
            return;
        }
        state->formShown = true;
        state->form = openDialog(*target, request, done, owner, options);
        state->form->setWaitingForKeyring();
    });
    KeyringLookup::run(
        *secretStoreValue, id, options.parameters, context,
        [=](const KeyringLookup::Result& result) {
            // deleteLater waits for the event loop, so the timer could still fire before `context`
            // is gone; this flag stops it from opening a form.
            state->answered = true;
            keyringLookups().remove(id);
            context->deleteLater();
            if (!target) {
                return;
            }
            if (state->formShown) {
                // Cancelled meanwhile: nothing starts.
                if (state->form) {
                    state->form->applyKeyring(result);
                }
                return;
            }
            const QMap<QString, QString> last =
                memoryValue ? memoryValue->values(id) : QMap<QString, QString>();
            if (KeyringLookup::startsWithoutForm(options.parameters, result, last)) {
                QMap<QString, QString> values;
                for (const ScriptParameter& parameter : options.parameters) {
                    // The keyring's value wins over the remembered one, and a secret is never
                    // taken from the memory. With `host` remembered as "a" and `token` found as
                    // "b", the start gets both; a parameter with neither is left out.
                    if (result.values.contains(parameter.name)) {
                        values.insert(parameter.name, result.values.value(parameter.name));
                    } else if (last.contains(parameter.name) && !parameter.isSecret()) {
                        values.insert(parameter.name, last.value(parameter.name));
                    }
                }
                startWith(*target, request, values, done);
                return;
            }
            // The answer came in time but does not suffice, so the form opens with the found
            // values filled in.
            openDialog(*target, request, done, owner, options)->applyKeyring(result);
        });
    return false;
}
