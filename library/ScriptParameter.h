#pragma once

#include "AppError.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// One value a script asks for when it starts, as its options declare it. The name is what the
// script sees (TARNWICK_PARAM_<name>, exactly as written); the label is what the form shows.
struct ScriptParameter {
    enum class Kind { text, multiLineText, choice, file, folder, secret };

    QString name;
    QString label; // empty: the name
    Kind kind = Kind::text;
    QString defaultValue; // never stored for a secret
    bool required = false;
    QStringList choices;   // a choice's typed-in values
    QString choiceCommand; // or the command whose output lines are the values
    bool keyring = false;  // a secret remembered in the desktop's keyring ("keyring": true)
    nlohmann::json unknown = nlohmann::json::object(); // keys of a later version, kept

    bool operator==(const ScriptParameter&) const = default;

    QString shownLabel() const { return label.isEmpty() ? name : label; }
    bool isSecret() const { return kind == Kind::secret; }
    bool inKeyring() const { return isSecret() && keyring; }
    bool choicesFromCommand() const { return kind == Kind::choice && !choiceCommand.isEmpty(); }

    static QString kindKey(Kind kind);
    static std::optional<Kind> kindFromKey(const QString& key);
    static QString kindTitle(Kind kind); // as the editor shows it

    // The message for each declaration that cannot be used ("Parameter 2: \"a b\" is not a
    // name (letters, digits and _, not first a digit)."), empty when all are good.
    static QStringList declarationErrors(const std::vector<ScriptParameter>& parameters);

    // "parameters" of the options file: a list of objects. Errors name the item, never a value.
    static std::optional<std::vector<ScriptParameter>> decodeList(const nlohmann::json& value,
                                                                  QString* error);
    static nlohmann::json encodeList(const std::vector<ScriptParameter>& parameters);
};

// A value given for a start, as the run gets it.
struct ParameterValue {
    QString name;
    QString value;
    bool secret = false;

    bool operator==(const ParameterValue&) const = default;
};
using ParameterValues = std::vector<ParameterValue>;

// Binds the values given for a start to the declarations: every declared parameter gets the
// value given, else its default; a name that is not declared, a required one left empty or a
// value that is not one of the typed-in choices is refused with a sentence naming it.
struct ParameterBinding {
    ParameterValues values; // in declaration order
    QString error;          // empty when bound
    bool ok() const { return error.isEmpty(); }

    static ParameterBinding bind(const std::vector<ScriptParameter>& declarations,
                                 const QMap<QString, QString>& given);
};
