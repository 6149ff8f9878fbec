#pragma once

#include "AppError.h"
#include "ScriptParameter.h"
#include "Trigger.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// How a script is run, beyond its record: the folder it starts in, the environment lines that
// change what it inherits, a time limit and what happens when it is started while a run of it
// still goes on. Stored by the script's id in a file of its own beside the library; keys this
// version does not know are kept so that a later version's options survive a save.
class ScriptOptions {
public:
    enum class Policy { allowAnother, ignoreNew, stopRunning, queue };

    QString id;
    QString workingFolder; // empty: the linked file's folder, else the home folder
    // "NAME=VALUE" sets (with $NAME and ${NAME} taken from the inherited environment),
    // "unset NAME" removes an inherited variable; blank lines and "#" comments are skipped.
    QStringList environment;
    int timeLimitSeconds = 0; // 0: none
    Policy policy = Policy::allowAnother;
    // Parameters: asked for by a form at each start from the desktop, given on the command line.
    std::vector<ScriptParameter> parameters;
    bool parametersAsArguments = false; // the values also as positional arguments
    // Without the three that start every script ("/bin/sh", "-c", the file) before the
    // arguments, so that "$1" is the first parameter or argument.
    bool argumentsFirst = false;
    std::vector<Trigger> triggers;                     // what starts it without a hand on it
    nlohmann::json unknown = nlohmann::json::object(); // keys of a later version

    // Nothing set: such an entry is not stored.
    bool isDefault() const;
    // "time limit 5 min, 2 variables"; empty when nothing is set.
    QString summary() const;

    static QString policyKey(Policy policy);
    static std::optional<Policy> policyFromKey(const QString& key);

    // The message for each environment line that cannot be used ("line 2: no \"=\" in
    // \"FOO\""), empty when all are good.
    static QStringList environmentErrors(const QStringList& lines);
    static bool isVariableName(const QString& name);

    // A JSON array of objects, each with "id"; errors name the place, never the content.
    static std::optional<std::vector<ScriptOptions>> decode(const QByteArray& data,
                                                            AppError* error);
    static QByteArray encode(const std::vector<ScriptOptions>& entries);
};
