/*
 * Carries a hot key between the recording field and the stored preference, in both directions. The
 * field reports to this object as its delegate, which writes to the preference; changes of the
 * preference and of the registration status come back as signals and refresh the field and the
 * message line. Two flags set around the writes tell statusChanged() whether a refusal belongs to
 * a combination just recorded, so they only work for status signals that arrive before store()
 * returns.
 */
#include "LauncherHotKeyBinding.h"

#include "HVHotKeyField.h"
#include "LauncherHotKeyPreference.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QLabel>

LauncherHotKeyBinding::LauncherHotKeyBinding(HVHotKeyField* hotKeyField, QLabel* messageLabel)
    : QObject(hotKeyField), field(hotKeyField), message(messageLabel) {
    field->setDelegate(this);
    showStored();
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(LauncherHotKeyPreference::key) && !field->isRecording()) {
            showStored();
        }
    });
    connect(&LauncherHotKeyStatus::shared(), &LauncherHotKeyStatus::changed, this,
            &LauncherHotKeyBinding::statusChanged);
    // A refusal from before this object existed sends no further signal, so it is read once here.
    showRefusal(LauncherHotKeyStatus::shared().refusal());
}

void LauncherHotKeyBinding::showStored() {
    const auto stored = LauncherHotKeyPreference::stored();
    field->setKey(stored ? stored->key : QString());
    field->setModifiers(stored ? stored->modifiers : 0);
}

void LauncherHotKeyBinding::statusChanged() {
    const auto refusal = LauncherHotKeyStatus::shared().refusal();
    if (forgetting) {
        return;
    }
    showRefusal(refusal);
    if (refusal && recording) {
        // Forgetting the key can change the status again, and that would clear the line just
        // shown. The flag makes the nested call return early, so the reason stays readable after
        // the key is gone.
        forgetting = true;
        LauncherHotKeyPreference::store(std::nullopt);
        forgetting = false;
    }
}

void LauncherHotKeyBinding::showRefusal(
    const std::optional<LauncherHotKeyStatus::Refusal>& refusal) {
    if (!message) {
        return;
    }
    if (!refusal) {
        message->clear();
        message->hide();
        return;
    }
    const QString combination =
        HVHotKeyField::displayText(refusal->modifiers, refusal->key, false).trimmed();
    message->setText(QCoreApplication::translate("LauncherHotKeyBinding",
                                                 "%1 could not be set as the hot key: %2")
                         .arg(combination, refusal->reason));
    message->show();
}

void LauncherHotKeyBinding::hotKeyFieldDidClear(HVHotKeyField*) {
    showRefusal(std::nullopt);
    // A recording that starts clears the field too; only the reset button forgets the key.
    if (!field->isRecording()) {
        LauncherHotKeyPreference::store(std::nullopt);
    }
}

void LauncherHotKeyBinding::hotKeyFieldDidRecord(HVHotKeyField*) {
    recording = true;
    LauncherHotKeyPreference::store(
        LauncherHotKeyPreference::HotKey{field->key(), field->modifiers()});
    recording = false;
}

void LauncherHotKeyBinding::hotKeyFieldDidCancel(HVHotKeyField*) {
    showStored();
}
