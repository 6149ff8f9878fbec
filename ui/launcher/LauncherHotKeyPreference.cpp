/*
 * Converts a hot key to a single text and back and keeps that text in the preferences, where a
 * text that does not parse reads as no hot key.
 */
#include "LauncherHotKeyPreference.h"

#include "UserDefaults.h"

std::optional<LauncherHotKeyPreference::HotKey>
LauncherHotKeyPreference::parse(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // Both parts must be present: ":A" has its colon at 0 and "512:" ends with it, so neither is a
    // hot key.
    if (colon <= 0 || colon + 1 >= text.size()) {
        return std::nullopt;
    }
    bool ok = false;
    const std::uint64_t modifiers = text.left(colon).toULongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    // Only the first colon divides, so "0::" gives the key ":" without modifiers.
    return HotKey{text.mid(colon + 1), modifiers};
}

QString LauncherHotKeyPreference::format(const HotKey& hotKey) {
    return QString::number(hotKey.modifiers) + QLatin1Char(':') + hotKey.key;
}

std::optional<LauncherHotKeyPreference::HotKey> LauncherHotKeyPreference::stored() {
    return parse(UserDefaults::standard().stringValue(QString::fromLatin1(key)));
}

void LauncherHotKeyPreference::store(const std::optional<HotKey>& hotKey) {
    UserDefaults& defaults = UserDefaults::standard();
    // An empty key would be written as "512:", which parse rejects, so it clears the preference
    // instead.
    if (hotKey && !hotKey->key.isEmpty()) {
        defaults.setValue(QString::fromLatin1(key), format(*hotKey));
    } else {
        defaults.removeValue(QString::fromLatin1(key));
    }
}
