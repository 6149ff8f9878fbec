#pragma once

#include <QString>
#include <optional>

// Where the user's data files and the shipped built-in scripts live. Computed afresh each time.
class AppConfig {
public:
    AppConfig() = delete;

    // "$XDG_DATA_HOME" (default "~/.local/share"), or the "CUSTOM_APPLICATION_SUPPORT_DIRECTORY"
    // preference, followed by the bundle identifier; created on demand. Absent when it cannot be.
    static std::optional<QString> applicationSupportDirectoryURL();

    // "<resources>/BuiltIn Scripts": the installed data folder, or the source tree's resources
    // folder when running from the build tree. Neither created nor tested.
    static std::optional<QString> builtInScriptsURL();

    // The folder holding the shipped resources (built-in scripts, icons, translations).
    static QString resourcesDirectory();
    // Overrides the resources folder (tests); an empty text restores the default.
    static void setResourcesDirectoryOverride(const QString& path);
};
