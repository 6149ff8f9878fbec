/*
 * Puts a run's end into words, a shell status and a duration, and carries the summary to and from
 * one line of JSON. The text and the status both test for an unknown end first, then for a missing
 * one, and prefer a signal to an exit code. Optional values are written only when present, and
 * reading leaves an absent one at its default.
 */
#include "RunSummary.h"

#include "RunOutcome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <nlohmann/json.hpp>

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

QString RunSummary::outcomeText() const {
    if (endUnknown) {
        return QStringLiteral("Unknown (Tarnwick ended before the run)");
    }
    if (!end.isValid()) {
        return QStringLiteral("Running");
    }
    // Tested before the signal, as a run killed at its limit would otherwise read as stopped by
    // that signal. Signal 9 with timedOut and forced gives "Timed out, forced".
    if (timedOut) {
        return forced ? QStringLiteral("Timed out, forced") : QStringLiteral("Timed out");
    }
    QString result;
    if (signal) {
        const QString name = RunOutcome::signalName(*signal);
        result = name.isEmpty()
                     ? QStringLiteral("Stopped by signal %1").arg(*signal)
                     : QStringLiteral("Stopped by signal %1 (%2)").arg(*signal).arg(name);
    } else if (exitCode && *exitCode == 0) {
        result = QStringLiteral("Succeeded");
    } else if (exitCode) {
        result = QStringLiteral("Exited with status %1").arg(*exitCode);
    } else {
        result = QStringLiteral("Ended");
    }
    // Force wins over an ordinary stop: with both flags set, only ", forced" is added.
    if (forced) {
        result += QStringLiteral(", forced");
    } else if (stopped) {
        result += QStringLiteral(", stopped by the user");
    }
    return result;
}

std::optional<int> RunSummary::shellStatus() const {
    if (endUnknown || !end.isValid()) {
        return std::nullopt;
    }
    if (signal) {
        // Signal 15 gives 143.
        return 128 + *signal;
    }
    if (exitCode) {
        // A shell sees only the low eight bits: 256 gives 0 and -1 gives 255.
        return *exitCode & 0xff;
    }
    return std::nullopt;
}

// Zero also stands for a run that has not ended or has no valid start.
qint64 RunSummary::durationMilliseconds() const {
    return end.isValid() && start.isValid() ? start.msecsTo(end) : 0;
}

QByteArray RunSummary::toJson() const {
    // The version written is that of this format, not the one the summary was read with.
    nlohmann::json object = {{"v", formatVersion},           {"id", utf8(id)},
                             {"scriptId", utf8(scriptId)},   {"scriptName", utf8(scriptName)},
                             {"trigger", utf8(trigger)},     {"start", start.toMSecsSinceEpoch()},
                             {"stopped", stopped},           {"forced", forced},
                             {"endUnknown", endUnknown},     {"outputBytes", outputBytes},
                             {"omittedBytes", omittedBytes}, {"recordSize", recordSize}};
    if (outputLimit > 0) {
        object["outputLimit"] = outputLimit;
    }
    if (!parameters.empty()) {
        nlohmann::json values = nlohmann::json::array();
        // An array of pairs, not an object keyed by name, keeps the order and any repeated names.
        for (const auto& [name, value] : parameters) {
            values.push_back({{"name", utf8(name)}, {"value", utf8(value)}});
        }
        object["parameters"] = values;
    }
    if (!arguments.isEmpty()) {
        nlohmann::json values = nlohmann::json::array();
        for (const QString& argument : arguments) {
            values.push_back(utf8(argument));
        }
        object["arguments"] = values;
    }
    if (end.isValid()) {
        object["end"] = end.toMSecsSinceEpoch();
    }
    // Tests presence, not value, so a status of 0 is written too.
    if (exitCode) {
        object["exitCode"] = *exitCode;
    }
    if (signal) {
        object["signal"] = *signal;
    }
    if (timedOut) {
        object["timedOut"] = true;
    }
    // Names are the user's text: never let a bad UTF-16 sequence throw.
    return QByteArray::fromStdString(
        object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<RunSummary> RunSummary::fromJson(const QByteArray& line) {
    // Qt's parser: several times faster than a DOM of nlohmann's on the index's many small lines.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // Absent for a missing key or a value that is not a number, so the caller chooses between a
    // default and a refusal. Numbers pass through a double, exact for whole numbers up to 2^53.
    const auto integer = [&object](QLatin1String key) -> std::optional<qint64> {
        const QJsonValue value = object.value(key);
        if (!value.isDouble()) {
            return std::nullopt;
        }
        return static_cast<qint64>(value.toDouble());
    };
    RunSummary summary;
    summary.version = static_cast<int>(integer(QLatin1String("v")).value_or(0));
    summary.id = object.value(QLatin1String("id")).toString();
    const std::optional<qint64> start = integer(QLatin1String("start"));
    // A missing version counts as 0 and is refused here, as are an empty id and a missing start;
    // version 2 passes.
    if (summary.version < 1 || summary.id.isEmpty() || !start) {
        return std::nullopt;
    }
    // In UTC: converting to local time is slow, and only what is shown needs it.
    summary.start = QDateTime::fromMSecsSinceEpoch(*start, Qt::UTC);
    summary.scriptId = object.value(QLatin1String("scriptId")).toString();
    summary.scriptName = object.value(QLatin1String("scriptName")).toString();
    summary.trigger = object.value(QLatin1String("trigger")).toString();
    for (const QJsonValue entry : object.value(QLatin1String("parameters")).toArray()) {
        // An entry that is no object becomes a pair of empty texts rather than being skipped.
        const QJsonObject pair = entry.toObject();
        summary.parameters.emplace_back(pair.value(QLatin1String("name")).toString(),
                                        pair.value(QLatin1String("value")).toString());
    }
    for (const QJsonValue entry : object.value(QLatin1String("arguments")).toArray()) {
        // An entry that is not text becomes an empty argument, so those after it keep their
        // positions.
        summary.arguments << entry.toString();
    }
    // Without this key the end stays invalid, which outcomeText shows as running unless endUnknown
    // is set.
    if (const auto end = integer(QLatin1String("end"))) {
        summary.end = QDateTime::fromMSecsSinceEpoch(*end, Qt::UTC);
    }
    if (const auto code = integer(QLatin1String("exitCode"))) {
        summary.exitCode = static_cast<int>(*code);
    }
    if (const auto sig = integer(QLatin1String("signal"))) {
        summary.signal = static_cast<int>(*sig);
    }
    summary.stopped = object.value(QLatin1String("stopped")).toBool();
    summary.forced = object.value(QLatin1String("forced")).toBool();
    summary.endUnknown = object.value(QLatin1String("endUnknown")).toBool();
    summary.timedOut = object.value(QLatin1String("timedOut")).toBool();
    summary.outputBytes = integer(QLatin1String("outputBytes")).value_or(0);
    summary.omittedBytes = integer(QLatin1String("omittedBytes")).value_or(0);
    summary.recordSize = integer(QLatin1String("recordSize")).value_or(0);
    // toJson leaves out a limit of 0, so an absent key reads back as the same value.
    summary.outputLimit = integer(QLatin1String("outputLimit")).value_or(0);
    return summary;
}
