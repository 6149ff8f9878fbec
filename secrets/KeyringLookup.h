#pragma once

#include "ScriptParameter.h"
#include "SecretStore.h"

#include <QMap>
#include <QString>
#include <functional>
#include <vector>

class QObject;

// What a start takes from the keyring: every secret of the script that is remembered there,
// looked up at once; `done` gets them all when the last has answered.
class KeyringLookup {
public:
    KeyringLookup() = delete;

    struct Result {
        QMap<QString, QString> values;               // found, by parameter name
        QMap<QString, SecretStore::Answer> notFound; // why not, by parameter name
    };
    using Done = std::function<void(const Result&)>;

    // Whether any parameter is remembered in the keyring.
    static bool wanted(const std::vector<ScriptParameter>& parameters);
    static void run(SecretStore& store, const QString& scriptId,
                    const std::vector<ScriptParameter>& parameters, QObject* context, Done done);

    // Whether the start needs no form: the script remembers a secret in the keyring, every secret
    // was found there and, with `others` (the values the form would start from), all bind.
    static bool startsWithoutForm(const std::vector<ScriptParameter>& parameters,
                                  const Result& found, const QMap<QString, QString>& others);
};
