#pragma once

#include "Subscription.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <utility>

class ScriptOptionsStore;
class SecretStore;

// Removes a keyring item once nothing asks for it any more: its script was deleted, or the
// parameter was removed, renamed, made other than a secret or no longer remembered. Follows the
// run options; a file that failed to load removes nothing.
class KeyringCleanup : public QObject {
    Q_OBJECT
public:
    KeyringCleanup(ScriptOptionsStore& options, SecretStore& store, QObject* parent = nullptr);

private:
    using Item = std::pair<QString, QString>; // script id, parameter name
    QSet<Item> remembered() const;
    void optionsChanged();

    ScriptOptionsStore& options;
    SecretStore& store;
    QSet<Item> known;
    Subscription subscription;
};
