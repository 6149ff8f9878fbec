/*
 * Turns parameter declarations into JSON and back, checks them, and binds the values given for a
 * start to them. Decoding checks each item's types first and then runs declarationErrors() over
 * the finished list, so a decoded list has passed the same checks that declarationErrors() offers
 * other callers. Binding works on such declarations and yields either one value per declaration or
 * a single error sentence. Secrets get special care along the way: their defaults are dropped both
 * on reading and on writing.
 */
#include "ScriptParameter.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

namespace {

// Indexed by the numeric value of Kind, so the order must match the enum: multiLineText is 1 and
// gives "multiline", secret is 5 and gives "secret". A new kind needs its key at the same position
// and a higher kindCount, or kindKey() reads past the end.
const char* const kindKeys[] = {"text", "multiline", "choice", "file", "folder", "secret"};
constexpr int kindCount = 6;

// Fixes the translation context to "ScriptParameter", also for the sentences made by
// ParameterBinding, since neither struct is a QObject with a tr() of its own.
QString tr(const char* text) {
    return QCoreApplication::translate("ScriptParameter", text);
}

QString fromJson(const nlohmann::json& value) {
    return QString::fromStdString(value.get<std::string>());
}

// ASCII only: "_a1" passes, while "1a", "a b" and the empty string do not.
bool isIdentifier(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

QString quoted(const QString& text) {
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

} // namespace

QString ScriptParameter::kindKey(Kind kind) {
    return QLatin1String(kindKeys[static_cast<int>(kind)]);
}

// The match is exact, upper and lower case included; an unknown key gives nullopt, which
// decodeList() turns into an error.
std::optional<ScriptParameter::Kind> ScriptParameter::kindFromKey(const QString& key) {
    for (int i = 0; i < kindCount; ++i) {
        if (key == QLatin1String(kindKeys[i])) {
            return static_cast<Kind>(i);
        }
    }
    return std::nullopt;
}

QString ScriptParameter::kindTitle(Kind kind) {
    switch (kind) {
    case Kind::text:
        return tr("Text");
    case Kind::multiLineText:
        return tr("Multi-line text");
    case Kind::choice:
        return tr("Choice");
    case Kind::file:
        return tr("File");
    case Kind::folder:
        return tr("Folder");
    case Kind::secret:
        return tr("Secret");
    }
    return {};
}

// Goes through the whole list instead of stopping at the first problem, and one parameter can add
// several messages: one about its name, one about missing choice values or an unlisted default.
// Positions count from 1, so index 0 is reported as "Parameter 1".
QStringList ScriptParameter::declarationErrors(const std::vector<ScriptParameter>& parameters) {
    QStringList errors;
    QSet<QString> seen;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const ScriptParameter& parameter = parameters[i];
        const QString where = tr("Parameter %1: ").arg(i + 1);
        if (parameter.name.isEmpty()) {
            errors << where + tr("it has no name.");
        } else if (!isIdentifier(parameter.name)) {
            errors << where + tr("%1 is not a name (letters, digits and _, not first a digit).")
                                  .arg(quoted(parameter.name));
        } else if (seen.contains(parameter.name)) {
            errors << where + tr("%1 is declared twice.").arg(quoted(parameter.name));
        }
        // Empty and malformed names go in too, without effect on the messages, because those cases
        // are tested before the duplicate one. With "a", "a", "a" the second and third are each
        // reported.
        seen.insert(parameter.name);
        // A command of blanks alone counts as no command here.
        if (parameter.kind == Kind::choice && parameter.choiceCommand.trimmed().isEmpty() &&
            parameter.choices.isEmpty()) {
            errors << where + tr("a choice needs values, or a command that prints them.");
        }
        // An empty default means no preselected value and passes. With a command and no typed-in
        // values there is nothing to compare with, so the default is left unchecked.
        if (parameter.kind == Kind::choice && !parameter.choices.isEmpty() &&
            !parameter.defaultValue.isEmpty() &&
            !parameter.choices.contains(parameter.defaultValue)) {
            errors << where + tr("the default %1 is not one of the values.")
                                  .arg(quoted(parameter.defaultValue));
        }
    }
    return errors;
}

// All or nothing: the first problem ends the decoding with nullopt and no partial list is
// returned. `error` may be null and is written only on failure.
std::optional<std::vector<ScriptParameter>> ScriptParameter::decodeList(const nlohmann::json& value,
                                                                        QString* error) {
    const auto fail = [&](const QString& what) {
        if (error) {
            *error = what;
        }
        return std::nullopt;
    };
    if (!value.is_array()) {
        return fail(QStringLiteral("\"parameters\" is not a list"));
    }
    std::vector<ScriptParameter> parameters;
    for (size_t index = 0; index < value.size(); ++index) {
        const nlohmann::json& item = value[index];
        const QString where = QStringLiteral("parameter %1: ").arg(index + 1);
        if (!item.is_object()) {
            return fail(where + QStringLiteral("not an object"));
        }
        ScriptParameter parameter;
        // A missing key is fine and leaves the target as it was; false means only that the key is
        // there with another type.
        const auto text = [&](const char* key, QString* into) {
            const auto found = item.find(key);
            if (found == item.end()) {
                return true;
            }
            if (!found->is_string()) {
                return false;
            }
            *into = fromJson(*found);
            return true;
        };
        // A first pass checks just the types, into a throwaway string, so that the message can
        // name the key. The four calls after it can therefore ignore their results.
        for (const char* key : {"name", "label", "default", "command"}) {
            QString ignored;
            if (!text(key, &ignored)) {
                return fail(where + QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
            }
        }
        text("name", &parameter.name);
        text("label", &parameter.label);
        text("default", &parameter.defaultValue);
        text("command", &parameter.choiceCommand);
        // This also catches a missing "name", which left the string empty.
        if (!isIdentifier(parameter.name)) {
            return fail(where + QStringLiteral("\"name\" is not a name of letters, digits and _"));
        }
        // Without a "kind" the parameter stays a text. A value that is not a string becomes
        // nullopt before fromJson() is called, as get() would throw on it.
        if (const auto kind = item.find("kind"); kind != item.end()) {
            const auto parsed = kind->is_string() ? kindFromKey(fromJson(*kind)) : std::nullopt;
            if (!parsed) {
                return fail(where + QStringLiteral("\"kind\" is not one of text, multiline, "
                                                   "choice, file, folder, secret"));
            }
            parameter.kind = *parsed;
        }
        if (const auto required = item.find("required"); required != item.end()) {
            if (!required->is_boolean()) {
                return fail(where + QStringLiteral("\"required\" is not true or false"));
            }
            parameter.required = required->get<bool>();
        }
        if (const auto keyring = item.find("keyring"); keyring != item.end()) {
            if (!keyring->is_boolean()) {
                return fail(where + QStringLiteral("\"keyring\" is not true or false"));
            }
            parameter.keyring = keyring->get<bool>();
        }
        if (const auto choices = item.find("choices"); choices != item.end()) {
            if (!choices->is_array()) {
                return fail(where + QStringLiteral("\"choices\" is not a list of texts"));
            }
            for (const auto& choice : *choices) {
                if (!choice.is_string()) {
                    return fail(where + QStringLiteral("\"choices\" is not a list of texts"));
                }
                parameter.choices << fromJson(choice);
            }
        }
        // Keys outside the known set are carried along, and encodeList() starts from them. A key
        // newly read above must be added to this set too, or it would also be kept as unknown.
        for (auto it = item.begin(); it != item.end(); ++it) {
            static const QSet<QString> known{QStringLiteral("name"),     QStringLiteral("label"),
                                             QStringLiteral("kind"),     QStringLiteral("default"),
                                             QStringLiteral("required"), QStringLiteral("choices"),
                                             QStringLiteral("command"),  QStringLiteral("keyring")};
            if (!known.contains(QString::fromStdString(it.key()))) {
                parameter.unknown[it.key()] = it.value();
            }
        }
        // Has to come after "kind" is read, since the default was taken over before it was known
        // whether the parameter is a secret.
        if (parameter.isSecret()) {
            parameter.defaultValue.clear(); // a secret is never kept, not even as a default
        }
        parameters.push_back(std::move(parameter));
    }
    // Duplicate names show only across the whole list, and the choice rules need the finished
    // parameter. Only the first message is passed on.
    const QStringList problems = declarationErrors(parameters);
    if (!problems.isEmpty()) {
        return fail(problems.first());
    }
    return parameters;
}

nlohmann::json ScriptParameter::encodeList(const std::vector<ScriptParameter>& parameters) {
    nlohmann::json list = nlohmann::json::array();
    for (const ScriptParameter& parameter : parameters) {
        // The unknown keys go in first, so a known key written below wins over one of the same
        // name.
        nlohmann::json item =
            parameter.unknown.is_object() ? parameter.unknown : nlohmann::json::object();
        item["name"] = parameter.name.toStdString();
        item["kind"] = kindKey(parameter.kind).toStdString();
        if (!parameter.label.isEmpty()) {
            item["label"] = parameter.label.toStdString();
        }
        // Tested again here because a parameter built in memory, or switched to secret later, may
        // still carry a default.
        if (!parameter.defaultValue.isEmpty() && !parameter.isSecret()) {
            item["default"] = parameter.defaultValue.toStdString();
        }
        // False flags and empty texts are left out; decodeList() gets the same values back from
        // the member defaults.
        if (parameter.required) {
            item["required"] = true;
        }
        if (parameter.keyring) {
            item["keyring"] = true;
        }
        // Only one source of values is written: with a command set, the typed-in values are left
        // out. For other kinds neither is written.
        if (parameter.kind == Kind::choice) {
            if (!parameter.choiceCommand.isEmpty()) {
                item["command"] = parameter.choiceCommand.toStdString();
            } else {
                nlohmann::json choices = nlohmann::json::array();
                for (const QString& choice : parameter.choices) {
                    choices.push_back(choice.toStdString());
                }
                item["choices"] = choices;
            }
        }
        list.push_back(std::move(item));
    }
    return list;
}

// Stops at the first problem. After an error `values` may still hold the parameters bound before
// it, so ok() has to be checked before they are used.
ParameterBinding ParameterBinding::bind(const std::vector<ScriptParameter>& declarations,
                                        const QMap<QString, QString>& given) {
    ParameterBinding binding;
    // Undeclared names are refused before anything is bound, so a misspelt name is reported itself
    // and not as a missing required parameter. QMap iterates in key order, so with several such
    // names the first in that order is named.
    for (auto it = given.begin(); it != given.end(); ++it) {
        const bool declared =
            std::any_of(declarations.begin(), declarations.end(),
                        [&](const ScriptParameter& p) { return p.name == it.key(); });
        if (!declared) {
            QStringList names;
            for (const ScriptParameter& p : declarations) {
                names << p.name;
            }
            binding.error =
                names.isEmpty()
                    ? tr("The script has no parameter %1 (it declares none).").arg(quoted(it.key()))
                    : tr("The script has no parameter %1 (its parameters: %2).")
                          .arg(quoted(it.key()), names.join(QStringLiteral(", ")));
            return binding;
        }
    }
    for (const ScriptParameter& declaration : declarations) {
        const auto found = given.find(declaration.name);
        // A given value wins even when it is empty: with a default of "5" and "" given, the value
        // is "", and a required parameter is then refused. The default counts only when the name
        // was not given at all.
        const QString value = found != given.end() ? *found : declaration.defaultValue;
        if (declaration.required && value.isEmpty()) {
            binding.error =
                declaration.label.isEmpty() || declaration.label == declaration.name
                    ? tr("The parameter %1 needs a value.").arg(quoted(declaration.name))
                    : tr("The parameter %1 (%2) needs a value.")
                          .arg(quoted(declaration.name), declaration.label);
            return binding;
        }
        if (value.contains(QChar(0))) {
            // Never the value itself: it may be a secret.
            binding.error = tr("The value of the parameter %1 holds a NUL character, which no "
                               "environment variable can carry.")
                                .arg(quoted(declaration.name));
            binding.values.clear();
            return binding;
        }
        // Values printed by a command are not known here, so they are not compared. An empty value
        // passes, since a required parameter without one was refused above. The message may quote
        // the value because a choice is not a secret.
        if (declaration.kind == ScriptParameter::Kind::choice &&
            !declaration.choicesFromCommand() && !value.isEmpty() &&
            !declaration.choices.contains(value)) {
            binding.error = tr("%1 is not a value of the parameter %2 (one of: %3).")
                                .arg(quoted(value), quoted(declaration.name),
                                     declaration.choices.join(QStringLiteral(", ")));
            return binding;
        }
        // Added even when the value is empty, so a successful binding has exactly one entry per
        // declaration, in their order. The secret flag travels with the value, as the declaration
        // is not part of the result.
        binding.values.push_back(ParameterValue{declaration.name, value, declaration.isSecret()});
    }
    return binding;
}
