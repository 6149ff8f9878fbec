/*
 * Turns the per-script run options into JSON text and back, and words them as a short summary.
 * Decoding is all or nothing: the first problem ends it with a message that says where, and keys
 * it doesn't know are kept aside in the entry. Encoding starts from those kept keys and adds the
 * values that differ from the defaults, so a decode followed by an encode doesn't lose them. The
 * syntax of environment lines is a separate check that decoding doesn't run, so a list with a
 * malformed line still loads.
 */
#include "ScriptOptions.h"

#include "JSONText.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

namespace {

// Indexed by the numeric value of Policy in both directions, so the order here must follow the
// enumerators: reordering either one alone would change the meaning of stored entries.
const char* const policyKeys[] = {"allow", "ignore", "stop", "queue"};

AppError decodeError(const QString& reason) {
    AppError error;
    error.domain = QStringLiteral("ScriptOptions");
    error.code = 1;
    error.description = QStringLiteral("The script options couldn't be read.");
    error.failureReason = reason;
    return error;
}

// Throws when the value is not a string. Callers test is_string() first, because the calls in
// decode lie outside its try block.
QString fromJson(const nlohmann::json& value) {
    return QString::fromStdString(value.get<std::string>());
}

} // namespace

// The id doesn't count. Unknown keys do: an entry that holds nothing else is still not default, so
// they aren't taken for nothing worth keeping.
bool ScriptOptions::isDefault() const {
    return workingFolder.isEmpty() && environment.isEmpty() && timeLimitSeconds == 0 &&
           policy == Policy::allowAnother && triggers.empty() && unknown.empty() &&
           parameters.empty() && !parametersAsArguments && !argumentsFirst;
}

// Options left at their defaults add no part, so the result can be empty. That doesn't imply
// isDefault(): the two argument flags and the unknown keys aren't mentioned here.
QString ScriptOptions::summary() const {
    const auto tr = [](const char* text) {
        return QCoreApplication::translate("ScriptOptions", text);
    };
    QStringList parts;
    if (!parameters.empty()) {
        parts << (parameters.size() == 1 ? tr("1 parameter")
                                         : tr("%1 parameters").arg(parameters.size()));
    }
    // Whole minutes read as minutes, anything else as seconds: 120 gives 2 min, 90 gives 90 s.
    if (timeLimitSeconds > 0) {
        parts << (timeLimitSeconds % 60 == 0 ? tr("time limit %1 min").arg(timeLimitSeconds / 60)
                                             : tr("time limit %1 s").arg(timeLimitSeconds));
    }
    // Skips the same blank and # lines as environmentErrors. An unset line counts as a variable
    // too, and so does a malformed one.
    int variables = 0;
    for (const QString& line : environment) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#'))) {
            ++variables;
        }
    }
    if (variables > 0) {
        parts << (variables == 1 ? tr("1 variable") : tr("%1 variables").arg(variables));
    }
    if (!workingFolder.isEmpty()) {
        parts << tr("working folder");
    }
    if (!triggers.empty()) {
        parts << (triggers.size() == 1 ? tr("1 trigger") : tr("%1 triggers").arg(triggers.size()));
    }
    switch (policy) {
    case Policy::allowAnother:
        break;
    case Policy::ignoreNew:
        parts << tr("one run at a time");
        break;
    case Policy::stopRunning:
        parts << tr("restarts");
        break;
    case Policy::queue:
        parts << tr("queued");
        break;
    }
    return parts.join(QStringLiteral(", "));
}

QString ScriptOptions::policyKey(Policy policy) {
    return QLatin1String(policyKeys[static_cast<int>(policy)]);
}

// The comparison is exact, case included. The bound must stay equal to the number of keys in
// policyKeys.
std::optional<ScriptOptions::Policy> ScriptOptions::policyFromKey(const QString& key) {
    for (int i = 0; i < 4; ++i) {
        if (key == QLatin1String(policyKeys[i])) {
            return static_cast<Policy>(i);
        }
    }
    return std::nullopt;
}

// ASCII letters, digits and underscore, not starting with a digit. The pattern is static so that
// it is compiled once, not for each line checked.
bool ScriptOptions::isVariableName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

QStringList ScriptOptions::environmentErrors(const QStringList& lines) {
    QStringList errors;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QString where = QStringLiteral("Line %1: ").arg(i + 1);
        // Tested before the equals sign, so "unset A=B" is refused for the name "A=B" instead of
        // passing as an assignment. A bare "unset" has lost its trailing space to trimmed() and
        // falls through to the missing equals sign.
        if (line.startsWith(QLatin1String("unset "))) {
            const QString name = line.mid(6).trimmed();
            if (!isVariableName(name)) {
                errors << where +
                              QStringLiteral("\u201C%1\u201D is not a variable name.").arg(name);
            }
            continue;
        }
        // The first equals sign ends the name: A=b=c names A, and the value may be empty or hold
        // anything. A line that starts with the sign has an empty name, which is refused below.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) {
            errors << where + QStringLiteral("no \u201C=\u201D (write NAME=VALUE or unset NAME).");
            continue;
        }
        const QString name = line.left(equals).trimmed();
        if (!isVariableName(name)) {
            errors << where + QStringLiteral("\u201C%1\u201D is not a variable name.").arg(name);
        }
    }
    return errors;
}

// On failure the result is nullopt and `error`, which may be null, is filled in. An empty JSON
// list is a success with no entries; empty data is a parse failure.
std::optional<std::vector<ScriptOptions>> ScriptOptions::decode(const QByteArray& data,
                                                                AppError* error) {
    nlohmann::json document;
    // Only the parsing is guarded. Every get() further down relies on the type test before it,
    // since a mismatch would throw out of this function.
    try {
        document = nlohmann::json::parse(data.constData(), data.constData() + data.size());
    } catch (const nlohmann::json::exception& failure) {
        if (error) {
            *error = decodeError(JSONText::describeFailure(data, failure));
        }
        return std::nullopt;
    }
    if (!document.is_array()) {
        if (error) {
            *error = decodeError(QStringLiteral("line 1, column 1: not a list of options"));
        }
        return std::nullopt;
    }
    std::vector<ScriptOptions> entries;
    QSet<QString> seen;
    for (size_t index = 0; index < document.size(); ++index) {
        const nlohmann::json& item = document[index];
        // Worked out from the raw bytes before the entry is checked, so that each message from
        // `fail` can open with the entry's position.
        const QString where =
            JSONText::position(data, JSONText::elementOffset(data, qsizetype(index)));
        // Returns nullopt itself, so a check can report and leave decode in a single return
        // statement.
        const auto fail = [&](const QString& what) {
            if (error) {
                *error = decodeError(QStringLiteral("%1: %2").arg(where, what));
            }
            return std::nullopt;
        };
        if (!item.is_object()) {
            return fail(QStringLiteral("an entry is not an object"));
        }
        ScriptOptions entry;
        // The JSON object iterates in sorted key order, not file order: with both "environment"
        // and "id" wrong, "environment" is the one reported.
        for (auto it = item.begin(); it != item.end(); ++it) {
            const std::string& key = it.key();
            const nlohmann::json& value = it.value();
            if (key == "id") {
                if (!value.is_string() || value.get<std::string>().empty()) {
                    return fail(QStringLiteral("\"id\" is not a text"));
                }
                entry.id = fromJson(value);
            } else if (key == "workingFolder") {
                if (!value.is_string()) {
                    return fail(QStringLiteral("\"workingFolder\" is not a text"));
                }
                entry.workingFolder = fromJson(value);
            } else if (key == "environment") {
                if (!value.is_array()) {
                    return fail(QStringLiteral("\"environment\" is not a list of texts"));
                }
                for (const auto& line : value) {
                    if (!line.is_string()) {
                        return fail(QStringLiteral("\"environment\" is not a list of texts"));
                    }
                    entry.environment << fromJson(line);
                }
            } else if (key == "timeLimit") {
                // The type test must come first, as get() throws on a text. 60.0 is refused as not
                // an integer, and so is 0: no limit is expressed by leaving the key out. The top
                // is seven days, 604800 seconds, which fits the int below.
                if (!value.is_number_integer() || value.get<long long>() < 1 ||
                    value.get<long long>() > 7 * 24 * 3600) {
                    return fail(QStringLiteral("\"timeLimit\" is not a number of seconds"));
                }
                entry.timeLimitSeconds = value.get<int>();
            } else if (key == "policy") {
                // A value that isn't a text and a text that isn't a known key both end up as
                // nullopt and share one message.
                const auto policy =
                    value.is_string() ? policyFromKey(fromJson(value)) : std::nullopt;
                if (!policy) {
                    return fail(QStringLiteral("\"policy\" is not one of allow, ignore, stop, "
                                               "queue"));
                }
                entry.policy = *policy;
            } else if (key == "triggers") {
                if (!value.is_array()) {
                    return fail(QStringLiteral("\"triggers\" is not a list"));
                }
                for (size_t t = 0; t < value.size(); ++t) {
                    QString problem;
                    std::optional<Trigger> trigger = Trigger::fromJson(value[t], &problem);
                    if (!trigger) {
                        return fail(QStringLiteral("trigger %1: %2").arg(t + 1).arg(problem));
                    }
                    entry.triggers.push_back(std::move(*trigger));
                }
            } else if (key == "parameters") {
                QString problem;
                auto parameters = ScriptParameter::decodeList(value, &problem);
                if (!parameters) {
                    return fail(problem);
                }
                entry.parameters = std::move(*parameters);
            } else if (key == "parametersAsArguments" || key == "argumentsFirst") {
                if (!value.is_boolean()) {
                    return fail(QStringLiteral("\"%1\" is not true or false")
                                    .arg(QString::fromStdString(key)));
                }
                (key == "argumentsFirst" ? entry.argumentsFirst : entry.parametersAsArguments) =
                    value.get<bool>();
            } else {
                // Kept as parsed, nested values included, for encode to write back.
                entry.unknown[key] = value;
            }
        }
        // An empty "id" was refused above, so this catches the key being absent.
        if (entry.id.isEmpty()) {
            return fail(QStringLiteral("an entry has no \"id\""));
        }
        if (seen.contains(entry.id)) {
            return fail(QStringLiteral("a second entry for the same id"));
        }
        seen.insert(entry.id);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Writes every entry it is given, in order; one with only default values becomes an object with
// just its id.
QByteArray ScriptOptions::encode(const std::vector<ScriptOptions>& entries) {
    nlohmann::json document = nlohmann::json::array();
    for (const ScriptOptions& entry : entries) {
        // The unknown keys go in first, so a known key set below wins over one of the same name.
        // When there are none, `unknown` may not be an object, hence the fallback to an empty one.
        nlohmann::json item = entry.unknown.is_object() ? entry.unknown : nlohmann::json::object();
        item["id"] = entry.id.toStdString();
        if (!entry.workingFolder.isEmpty()) {
            item["workingFolder"] = entry.workingFolder.toStdString();
        }
        if (!entry.environment.isEmpty()) {
            nlohmann::json lines = nlohmann::json::array();
            for (const QString& line : entry.environment) {
                lines.push_back(line.toStdString());
            }
            item["environment"] = lines;
        }
        // Zero must be left out, not written: decode refuses a limit below 1.
        if (entry.timeLimitSeconds > 0) {
            item["timeLimit"] = entry.timeLimitSeconds;
        }
        if (entry.policy != Policy::allowAnother) {
            item["policy"] = policyKey(entry.policy).toStdString();
        }
        if (!entry.triggers.empty()) {
            nlohmann::json triggers = nlohmann::json::array();
            for (const Trigger& trigger : entry.triggers) {
                triggers.push_back(trigger.toJson());
            }
            item["triggers"] = triggers;
        }
        if (!entry.parameters.empty()) {
            item["parameters"] = ScriptParameter::encodeList(entry.parameters);
        }
        if (entry.parametersAsArguments) {
            item["parametersAsArguments"] = true;
        }
        if (entry.argumentsFirst) {
            item["argumentsFirst"] = true;
        }
        document.push_back(std::move(item));
    }
    const std::string text = document.dump(2);
    return QByteArray(text.data(), qsizetype(text.size()));
}
