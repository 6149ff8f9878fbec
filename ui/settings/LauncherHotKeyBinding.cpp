/*
 * Acts as the field's delegate and as a listener on the preferences: recording and clearing write
 * to the store, while cancelling and outside changes load the field from it.
 */
#include "LauncherHotKeyBinding.h"

#include "HVHotKeyField.h"
#include "LauncherHotKeyPreference.h"
#include "UserDefaults.h"

LauncherHotKeyBinding::LauncherHotKeyBinding(HVHotKeyField* hotKeyField)
    : QObject(hotKeyField), field(hotKeyField) {
    field->setDelegate(this);
    showStored();
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        // A change that arrives during a recording is not shown, so the field is not altered under
        // the user. Cancelling reads the store again and picks it up.
        if (key == QLatin1String(LauncherHotKeyPreference::key) && !field->isRecording()) {
            showStored();
        }
    });
}

void LauncherHotKeyBinding::showStored() {
    const auto stored = LauncherHotKeyPreference::stored();
    // With nothing stored, an empty key and no modifiers empty the field.
    field->setKey(stored ? stored->key : QString());
    field->setModifiers(stored ? stored->modifiers : 0);
}

void LauncherHotKeyBinding::hotKeyFieldDidClear(HVHotKeyField*) {
    // A recording that starts clears the field too; only the reset button forgets the key.
    if (!field->isRecording()) {
        LauncherHotKeyPreference::store(std::nullopt);
    }
}

void LauncherHotKeyBinding::hotKeyFieldDidRecord(HVHotKeyField*) {
    LauncherHotKeyPreference::store(
        LauncherHotKeyPreference::HotKey{field->key(), field->modifiers()});
}

void LauncherHotKeyBinding::hotKeyFieldDidCancel(HVHotKeyField*) {
    showStored();
}
