/*
 * Gathers a script's remembered secrets with one store lookup per parameter, and judges whether a
 * start can skip its form. The lookups share one record of results with a countdown, and the
 * answer that brings it to zero calls the callback. The form decision takes such a result, adds
 * the other values and tries to bind them all.
 */
#include "KeyringLookup.h"

#include <algorithm>
#include <memory>

bool KeyringLookup::wanted(const std::vector<ScriptParameter>& parameters) {
    return std::any_of(parameters.begin(), parameters.end(),
                       [](const ScriptParameter& parameter) { return parameter.inKeyring(); });
}

void KeyringLookup::run(SecretStore& store, const QString& scriptId,
                        const std::vector<ScriptParameter>& parameters, QObject* context,
                        Done done) {
    struct Pending {
        Result result;
        int left = 0;
        Done done;
    };
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    // Counted in full before the first lookup, so an early answer cannot end the run while others
    // are still to be asked: two secrets go 2, 1, 0.
    for (const ScriptParameter& parameter : parameters) {
        pending->left += parameter.inKeyring() ? 1 : 0;
    }
    if (pending->left == 0) {
        pending->done(pending->result);
        return;
    }
    for (const ScriptParameter& parameter : parameters) {
        if (!parameter.inKeyring()) {
            continue;
        }
        const QString name = parameter.name;
        // Once the context is gone the store drops its answers, so the count stays above zero and
        // the callback is not called.
        store.lookup(scriptId, name, context, [pending, name](const SecretStore::Answer& answer) {
            if (answer.status == SecretStore::Status::found) {
                pending->result.values.insert(name, answer.value);
            } else {
                pending->result.notFound.insert(name, answer);
            }
            if (--pending->left == 0) {
                pending->done(pending->result);
            }
        });
    }
}

bool KeyringLookup::startsWithoutForm(const std::vector<ScriptParameter>& parameters,
                                      const Result& found, const QMap<QString, QString>& others) {
    if (!wanted(parameters)) {
        return false;
    }
    QMap<QString, QString> given;
    for (const ScriptParameter& parameter : parameters) {
        if (parameter.isSecret()) {
            // Secrets not kept in the keyring are not looked up, so they are absent here too and
            // need the form.
            if (!found.values.contains(parameter.name)) {
                return false;
            }
            given.insert(parameter.name, found.values.value(parameter.name));
        } else if (others.contains(parameter.name)) {
            given.insert(parameter.name, others.value(parameter.name));
        }
    }
    return ParameterBinding::bind(parameters, given).ok();
}
