#pragma once

#include "ScriptDetails.h"
#include "ScriptOptions.h"
#include "ScriptParameter.h"
#include "ScriptsManager.h"

#include <QSet>
#include <QString>
#include <optional>

// The commands that work without a running instance: they read the library file (never write
// it) and run a script with an executor of their own, without tray, window or hot keys.
// Need a QCoreApplication; no display.
class ScriptRunLock;

class LocalCommands {
public:
    LocalCommands() = delete;

    // The built-in scripts (when "IncludeBuiltInScripts" is on), then the user's records, as the
    // application loads them. False, with the reason, when the library file exists but cannot
    // be read.
    static bool loadLibrary(ScriptsManager& manager, QString* error);

    // `tarnwick list` from the library file.
    static int list(bool json = false);
    // The scripts with their hot keys (from "HotKeys.json", read only); absent, with the reason,
    // when the library file cannot be read.
    static std::optional<QList<ScriptDetails>> scriptDetails(QString* error = nullptr);

    // The script's id and the parameters it declares, from the library and options files (read
    // only); absent when it cannot be found.
    struct Declarations {
        QString scriptId;
        std::vector<ScriptParameter> parameters;
    };
    static std::optional<Declarations> declarations(const QString& idOrName);
    // The names of the secrets among them.
    static QSet<QString> declaredSecrets(const QString& idOrName);

    // Runs the script, writes its output (standard output and error, as its log holds them) to
    // standard output as it comes, and answers its exit status (CommandLine::exitStatus).
    // `parameters` by name: bound to the script's declarations, never asked for.
    static int run(const QString& idOrName, const QStringList& arguments = {},
                   const QMap<QString, QString>& parameters = {});

    // A systemd timer's start of the script against the timer's runs of it in other processes:
    // nothing when it may go ahead (holding `lock` when the policy asks), else the exit status
    // of a start the policy ignores, told on standard error.
    static std::optional<int> applyTimerPolicy(ScriptRunLock& lock, const QString& name,
                                               ScriptOptions::Policy policy);
};
