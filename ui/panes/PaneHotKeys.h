#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// A script's hot-key binding as the editor pane sees it.
struct PaneHotKeyBinding {
    QString id;
    QString key;
    quint64 modifiers = 0;
};

// The editor pane's way to the application's hot-key bindings.
class PaneHotKeys {
public:
    PaneHotKeys() = delete;

    // The first binding of the script, if any.
    static std::optional<PaneHotKeyBinding> binding(const QString& id);
    // Unregisters and drops every binding of the script and saves the bindings.
    static void removeHotKey(const QString& id);
    // Binds the combination to the script (replacing its binding); nothing when the system
    // refuses it, with the reason in `reason`.
    static std::optional<PaneHotKeyBinding> updateHotKey(const QString& id, const QString& key,
                                                         quint64 modifiers, QString* reason);
};
