/*
 * Gives the editor pane static access to the shared hot-key manager, copying its records into the
 * pane's own small structs so that callers don't depend on the manager's types. Nothing is cached
 * here: each call asks the shared objects again. A failed update comes back as an empty optional,
 * and its explanation is worked out afterwards by separate checks.
 */
#include "PaneHotKeys.h"

#include "AppHotKeyManager.h"
#include "GlobalHotKeysAvailability.h"
#include "GlobalHotKeysNotifier.h"
#include "HotKeyManager.h"
#include "KeyboardLayout.h"
#include "ScriptsManager.h"

#include <QCoreApplication>

namespace {

PaneHotKeyBinding fromInfos(const HotKeyInfos& infos) {
    return {infos.id, infos.key, infos.modifiers};
}

// The class is not a QObject and so inherits no tr(); the context string must match the one in the
// translation catalogue, otherwise the English text is returned.
QString tr(const char* text) {
    return QCoreApplication::translate("PaneHotKeys", text);
}

} // namespace

std::optional<PaneHotKeyBinding> PaneHotKeys::binding(const QString& id) {
    if (const auto infos = AppHotKeyManager::shared().hotKeyInfos(id)) {
        return fromInfos(*infos);
    }
    return std::nullopt;
}

void PaneHotKeys::removeHotKey(const QString& id) {
    AppHotKeyManager::shared().removeHotKey(id);
}

std::optional<PaneHotKeyBinding> PaneHotKeys::updateHotKey(const QString& id, const QString& key,
                                                           quint64 modifiers, QString* reason) {
    if (const auto infos = AppHotKeyManager::shared().updateHotKey(id, key, modifiers)) {
        return fromInfos(*infos);
    }
    // Written only on failure: after a success the caller's string keeps its old content. Null is
    // accepted when the reason isn't wanted.
    if (reason) {
        *reason = refusalReason(key, modifiers, id);
    }
    return std::nullopt;
}

QString PaneHotKeys::refusalReason(const QString& key, quint64 modifiers, const QString& id) {
    // The bindings answer only that it failed; the likely cause, most specific first.
    if (!KeyboardLayout::shared().keyCode(key)) {
        return tr("the current keyboard layout has no key for it");
    }
    if (!HotKeyManager::isHandlerInstalled()) {
        return tr("this session offers no global hot keys");
    }
    if (const auto holder = AppHotKeyManager::shared().holderOf(key, modifiers, id)) {
        // One of the user's own scripts has it: say which.
        const ScriptPtr script = ScriptsManager::shared().script(*holder);
        // The holder's id may resolve to no script, so the name is used only after the null check.
        return script ? tr("the script “%1” already uses this combination").arg(script->name())
                      : tr("another of your scripts already uses this combination");
    }
    // Reached by elimination, not by detecting another application.
    return tr("another application already uses this combination");
}

PaneHotKeyNotice PaneHotKeys::notice(const QString& scriptName, const QString& id) {
    const auto availability = GlobalHotKeysAvailability::forScript(scriptName, id);
    return {availability.message, availability.command};
}

QMetaObject::Connection PaneHotKeys::onNoticesChanged(QObject* context,
                                                      std::function<void()> changed) {
    // With `context` as receiver, Qt drops the connection when it is destroyed; the returned
    // handle allows disconnecting sooner.
    return QObject::connect(&GlobalHotKeysNotifier::shared(), &GlobalHotKeysNotifier::changed,
                            context, std::move(changed));
}
