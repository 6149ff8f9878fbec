/*
 * Fills in the keyring secrets that a script declares and the command line did not give. Cheap
 * checks come first, so the library, the session bus and the keyring are each reached only when
 * still needed. The keyring answers through a callback, which a local event loop with a time limit
 * turns into a plain wait. The values come back unchanged when there is nothing to look up, and a
 * missing required secret gives no map at all, after a message.
 */
#include "KeyringParameters.h"

#include "Console.h"
#include "KeyringLookup.h"
#include "LibsecretStore.h"
#include "LocalCommands.h"
#include "ScriptOptionsStore.h"

#include <QDBusConnection>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace {

QString quoted(const QString& text) {
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

// Where a value can come from instead.
QString instead(const QString& name) {
    return QStringLiteral("give it with --param-file %1=PATH (or %1=- for standard input), or "
                          "start the script from the desktop, where the keyring can be "
                          "unlocked")
        .arg(name);
}

} // namespace

std::optional<QMap<QString, QString>> KeyringParameters::add(const QString& idOrName,
                                                             QMap<QString, QString> values) {
    // The options file alone first: the library is read only when a script keeps a secret in
    // the keyring at all.
    const ScriptOptionsStore options;
    const auto& all = options.allOptions();
    if (std::none_of(all.begin(), all.end(), [](const ScriptOptions& entry) {
            return KeyringLookup::wanted(entry.parameters);
        })) {
        return values;
    }
    const std::optional<LocalCommands::Declarations> declared =
        LocalCommands::declarations(idOrName);
    if (!declared) {
        return values; // the start itself tells what is wrong
    }
    std::vector<ScriptParameter> wanted;
    for (const ScriptParameter& parameter : declared->parameters) {
        // A value given on the command line wins, even an empty one, and its secret isn't looked
        // up.
        if (parameter.inKeyring() && !values.contains(parameter.name)) {
            wanted.push_back(parameter);
        }
    }
    if (wanted.empty()) {
        return values;
    }
    const auto required = [](const ScriptParameter& parameter) { return parameter.required; };
    if (!QDBusConnection::sessionBus().isConnected()) {
        // Without a bus only a required secret stops the start; when all the wanted ones are
        // optional, the script starts without them. The message names just the first missing one.
        const auto missing = std::find_if(wanted.begin(), wanted.end(), required);
        if (missing == wanted.end()) {
            return values;
        }
        Console::error(QStringLiteral("The secret %1 is kept in the keyring, and without a "
                                      "session bus there is no keyring to ask: %2.")
                           .arg(quoted(missing->name), instead(missing->name)));
        return std::nullopt;
    }
    LibsecretStore store;
    QEventLoop loop;
    std::optional<KeyringLookup::Result> answer;
    KeyringLookup::run(store, declared->scriptId, wanted, &loop,
                       [&](const KeyringLookup::Result& result) {
                           answer = result;
                           loop.quit();
                       });
    // Ends the wait with `answer` still empty, which the loop below takes as no answer for each
    // wanted secret.
    QTimer::singleShot(answerTimeoutMs, &loop, &QEventLoop::quit);
    // The callback may already have run inside KeyringLookup::run(). Its quit() would then have
    // come before exec() and had no effect, and the loop would wait out the whole time limit.
    if (!answer) {
        loop.exec();
    }
    for (const ScriptParameter& parameter : wanted) {
        if (answer && answer->values.contains(parameter.name)) {
            values.insert(parameter.name, answer->values.value(parameter.name));
        } else if (parameter.required) {
            // An answer carries a reason for each secret not found; without one the time limit is
            // the reason, 30000 / 1000 = 30 s.
            const QString why = answer
                                    ? SecretStore::explain(answer->notFound.value(parameter.name))
                                    : QStringLiteral("The keyring did not answer in %1 s.")
                                          .arg(answerTimeoutMs / 1000);
            Console::error(QStringLiteral("The secret %1 could not be taken from the keyring "
                                          "(%2): %3.")
                               .arg(quoted(parameter.name), why.chopped(why.endsWith('.') ? 1 : 0),
                                    instead(parameter.name)));
            return std::nullopt;
        }
    }
    return values;
}
