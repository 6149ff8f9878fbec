#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The quick launcher's global hot key, kept in the preferences under its own key as
// "MODIFIERS:KEY" (the modifier flags in decimal, then the key text, as in "HotKeys.json").
// None by default.
class LauncherHotKeyPreference {
public:
    static constexpr const char* key = "QuickLauncherHotKey";
    // The identifier it is registered under with the hot-key service (never a script's id).
    static constexpr const char* hotKeyIdentifier = "io.tarnwick.Tarnwick.QuickLauncher";

    struct HotKey {
        QString key;
        std::uint64_t modifiers = 0;
        bool operator==(const HotKey&) const = default;
    };

    LauncherHotKeyPreference() = delete;

    static std::optional<HotKey> parse(const QString& text);
    static QString format(const HotKey& hotKey);

    // From and to the standard preferences store.
    static std::optional<HotKey> stored();
    static void store(const std::optional<HotKey>& hotKey);
};
