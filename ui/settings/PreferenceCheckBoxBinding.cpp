/*
 * Ties a button to one Boolean preference: clicks write it, and change notices for its key reload
 * the button.
 */
#include "PreferenceCheckBoxBinding.h"

#include "UserDefaults.h"

#include <QAbstractButton>
#include <QSignalBlocker>

PreferenceCheckBoxBinding::PreferenceCheckBoxBinding(QAbstractButton* box, const QString& key)
    : QObject(box), button(box), boundKey(key) {
    box->setCheckable(true);
    refresh();
    // `clicked` comes only from the user (mouse, keyboard), never from refresh().
    connect(box, &QAbstractButton::clicked, this,
            [this](bool checked) { UserDefaults::standard().setValue(boundKey, checked); });
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& k) {
        if (k == boundKey) {
            refresh();
        }
    });
}

void PreferenceCheckBoxBinding::refresh() {
    if (!button) {
        return;
    }
    // Setting the state would emit toggled; blocking it keeps other listeners on the button from
    // taking a reload for a new choice.
    const QSignalBlocker blocker(button);
    button->setChecked(UserDefaults::standard().boolValue(boundKey));
}
