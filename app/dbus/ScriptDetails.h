#pragma once

#include "RegisteredHotKey.h"
#include "Script.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <vector>

// One script as `tarnwick list --json` and the shell completion tell it, the same whether the
// running instance answers (ListScriptDetails, one a{sv} per script) or the library file is read.
struct ScriptDetails {
    QString id;
    QString name;
    QString category;
    QString language;
    bool builtIn = false;
    QString hotKey;     // "Ctrl+Shift+K"; empty without one
    QString linkedFile; // the linked file's path; empty when the script is not linked

    bool operator==(const ScriptDetails&) const = default;

    // In library order; the first binding of each script is its hot key.
    static QList<ScriptDetails> of(const QList<ScriptPtr>& scripts,
                                   const std::vector<RegisteredHotKey>& hotKeys);

    QVariantMap toMap() const;
    // Missing or wrongly typed entries stay empty (a later version may add keys).
    static ScriptDetails fromMap(const QVariantMap& map);
};
