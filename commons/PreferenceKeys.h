#pragma once

// The keys of the user's preferences in UserDefaults::standard(), and the defaults that the
// application registers at start. The keys are the names stored in the preferences file (a
// misspelt "Syntaxt" included): never change one.
namespace PreferenceKeys {

inline constexpr const char* launchAtStartup = "LaunchAtStartup";
inline constexpr const char* includeBuiltInScripts = "IncludeBuiltInScripts";
inline constexpr const char* arrangeScriptMenuByCategories = "ArrangeScriptMenuByCategories";
inline constexpr const char* syntaxHighlightThemeName = "SyntaxtHighlightThemeName";
inline constexpr const char* useSyntaxHighlighting = "UseSyntaxtHighlighting";
inline constexpr const char* restrictSyntaxHighlight = "RestrictSyntaxHighlight";
inline constexpr const char* mainWindowIsPinned = "MainWindowIsPinned";
inline constexpr const char* mainWindowSidebarWidth = "MainWindowSidebarWidth";
// Which run ends a desktop notification tells: "failure" (also when unset), "always", "never".
inline constexpr const char* runEndNotifications = "NotifyWhenScriptsEnd";
// The memory of each run's log, in MiB (a whole number from 1 to 1024).
inline constexpr const char* logMemoryPerRun = "LogMemoryPerRunMiB";
inline constexpr int logMemoryPerRunDefault = 8;
// Whether runs inherit the environment of the user's login shell ($SHELL -l) rather than the
// application's own; off when unset.
inline constexpr const char* useLoginShellEnvironment = "UseLoginShellEnvironment";
// The run history's limits (a value that is not a positive whole number reads as the default):
// the runs kept per script, the size of all records and the output kept whole per run, in MiB.
inline constexpr const char* historyRunsPerScript = "HistoryRunsPerScript";
inline constexpr int historyRunsPerScriptDefault = 100;
inline constexpr const char* historyMaximumMegabytes = "HistoryMaximumMegabytes";
inline constexpr int historyMaximumMegabytesDefault = 500;
inline constexpr const char* historyOutputMegabytesPerRun = "HistoryOutputMegabytesPerRun";
inline constexpr int historyOutputMegabytesPerRunDefault = 10;
// While true, no trigger starts a script (unset: false).
inline constexpr const char* pauseAllTriggers = "PauseAllTriggers";

// Registered in memory at start, never stored.
inline constexpr bool useSyntaxHighlightingDefault = true;
inline constexpr bool restrictSyntaxHighlightDefault = false;

} // namespace PreferenceKeys
