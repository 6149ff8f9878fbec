/*
 * Holds a snapshot of the script and parameter pairs that the run options mark for the keyring.
 * When the options change, it takes a new snapshot, asks the store to forget the pairs that
 * dropped out, and keeps the new one for the next comparison.
 */
#include "KeyringCleanup.h"

#include "AppLogger.h"
#include "ScriptOptionsStore.h"
#include "SecretStore.h"

KeyringCleanup::KeyringCleanup(ScriptOptionsStore& options, SecretStore& store, QObject* parent)
    : QObject(parent), options(options), store(store) {
    // Taken before subscribing, so that the first change already has a set to be compared with.
    known = remembered();
    subscription = options.revision.subscribe([this](quint64) { optionsChanged(); });
}

QSet<KeyringCleanup::Item> KeyringCleanup::remembered() const {
    QSet<Item> items;
    for (const ScriptOptions& entry : options.allOptions()) {
        for (const ScriptParameter& parameter : entry.parameters) {
            if (parameter.inKeyring()) {
                items.insert({entry.id, parameter.name});
            }
        }
    }
    return items;
}

void KeyringCleanup::optionsChanged() {
    // Options that could not be read say nothing about what was removed.
    if (!options.loadError().isEmpty()) {
        // The old snapshot stays, so the next readable options are compared with the last readable
        // ones.
        return;
    }
    const QSet<Item> now = remembered();
    for (const Item& item : std::as_const(known)) {
        if (now.contains(item)) {
            continue;
        }
        store.forget(item.first, item.second, this, [item](const SecretStore::Answer& answer) {
            // An item that is already missing counts as removed; other outcomes are logged.
            if (answer.status != SecretStore::Status::found &&
                answer.status != SecretStore::Status::missing) {
                AppLogger::error(QStringLiteral("the keyring item of parameter %1 of script %2 "
                                                "could not be removed: %3")
                                     .arg(item.second, item.first, answer.reason));
            }
        });
    }
    known = now;
}
