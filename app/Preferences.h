#pragma once

#include "PreferenceKeys.h"

#include <QString>
#include <array>
#include <optional>

// The preference keys of the application and the Boolean reads and writes the other parts use.
// Values live in UserDefaults::standard().
class Preferences {
public:
    Preferences() = delete;

    // Raw values are the stored keys; `allCases()` lists them in this order.
    enum class Identifier {
        launchAtStartup,
        includeBuiltInScripts,
        arrangeScriptMenuByCategories,
        syntaxtHighlightThemeName,
        useSyntaxtHighlighting,
        restrictSyntaxHighlight,
        mainWindowIsPinned,
    };

    static const std::array<Identifier, 7>& allCases();
    static QString rawValue(Identifier identifier);
    // The identifier whose key is exactly this text; none for any other text.
    static std::optional<Identifier> identifier(const QString& key);

    // Registers "UseSyntaxtHighlighting" = true and "RestrictSyntaxHighlight" = false in the
    // registration domain (memory only).
    static void registerDefaults();

    // The Boolean under the key; false when the key has neither a stored nor a registered value
    // or holds something that is not a Boolean.
    static bool boolValue(Identifier identifier);
    // Stores the Boolean persistently; readers and observers see it at once.
    static void setBool(bool value, Identifier identifier);

    // Which ends of the runs started from the status menu or a hot key a desktop notification
    // tells. Kept apart from the identifiers above: a text under its own key ("failure",
    // "always" or "never"); anything else reads as the default, on failure.
    enum class RunEndNotifications { onFailure, onEveryEnd, never };
    static constexpr const char* runEndNotificationsKey = PreferenceKeys::runEndNotifications;
    static RunEndNotifications runEndNotifications();
    static void setRunEndNotifications(RunEndNotifications value);
    static QString rawValue(RunEndNotifications value);

    // How much memory each run's log may take, in MiB (its end is kept; the whole output is
    // in the run's log file). A whole number under its own key, from 1 to 1024; anything else
    // reads as the default.
    static constexpr const char* logMemoryPerRunKey = PreferenceKeys::logMemoryPerRun;
    static constexpr int defaultLogMemoryPerRun = PreferenceKeys::logMemoryPerRunDefault;
    static constexpr int maximumLogMemoryPerRun = 1024;
    static int logMemoryPerRun();
    static void setLogMemoryPerRun(int mebibytes);
};
