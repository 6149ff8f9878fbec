#pragma once

#include <QString>
#include <optional>

// Where the user's data files and the shipped built-in scripts live. Computed afresh each time.
class AppConfig {
public:
    AppConfig() = delete;

    // "$XDG_DATA_HOME" (default "~/.local/share"), or the "CUSTOM_APPLICATION_SUPPORT_DIRECTORY"
    // preference, followed by the bundle identifier; created on demand. Absent when it cannot be.
    // An override that is set but no usable text (QSettings reads a path with commas as a list,
    // which is taken back as the text written) gives no folder and one error record: never the
    // default folder instead.
    static std::optional<QString> applicationSupportDirectoryURL();
    // Why there is no data folder (one error record is logged too), or nothing when there is one
    // or when the reason is told in the window instead (a folder that others can change).
    static std::optional<QString> dataDirectoryProblem();

    // "<resources>/BuiltIn Scripts": the installed data folder, or the source tree's resources
    // folder when running from the build tree. Neither created nor tested.
    static std::optional<QString> builtInScriptsURL();

    // The folder holding the shipped resources (built-in scripts, icons, translations).
    static QString resourcesDirectory();
    // Overrides the resources folder (tests); an empty text restores the default.
    static void setResourcesDirectoryOverride(const QString& path);

private:
    static std::optional<QString> resolveDataDirectory(QString* problem);
};
