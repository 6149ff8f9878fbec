#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

// A script's hot-key binding as the editor pane sees it.
struct PaneHotKeyBinding {
    QString id;
    QString key;
    quint64 modifiers = 0;
};

// What the pane says under the hot-key field about global hot keys in this session: empty
// when they work as recorded; otherwise a sentence and, where the desktop's own shortcut
// settings must start the script, the command to bind there.
struct PaneHotKeyNotice {
    QString message;
    QString command;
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
    // The likely reason ("another application already uses this combination") why the
    // combination could not be registered for `id` (a script's, or another binding's).
    static QString refusalReason(const QString& key, quint64 modifiers, const QString& id);
    // The notice for the script with this name and id (with the id it says what the desktop
    // made of the script's shortcut).
    static PaneHotKeyNotice notice(const QString& scriptName, const QString& id = {});
    // Calls `changed` (while `context` lives) when the notices may have changed: the desktop
    // answered, refused or changed the shortcuts.
    static QMetaObject::Connection onNoticesChanged(QObject* context,
                                                    std::function<void()> changed);
};
