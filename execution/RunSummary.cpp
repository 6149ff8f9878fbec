#include "RunSummary.h"

#include "RunOutcome.h"

#include <nlohmann/json.hpp>

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

QString text(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string()
               ? QString::fromStdString(found->get<std::string>())
               : QString();
}

std::optional<qint64> number(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    return found->get<qint64>();
}

bool flag(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

} // namespace

QString RunSummary::outcomeText() const {
    if (endUnknown) {
        return QStringLiteral("Unknown (Tarnwick ended before the run)");
    }
    if (!end.isValid()) {
        return QStringLiteral("Running");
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
        return 128 + *signal;
    }
    if (exitCode) {
        return *exitCode & 0xff;
    }
    return std::nullopt;
}

qint64 RunSummary::durationMilliseconds() const {
    return end.isValid() && start.isValid() ? start.msecsTo(end) : 0;
}

QByteArray RunSummary::toJson() const {
    nlohmann::json object = {{"v", formatVersion},           {"id", utf8(id)},
                             {"scriptId", utf8(scriptId)},   {"scriptName", utf8(scriptName)},
                             {"trigger", utf8(trigger)},     {"start", start.toMSecsSinceEpoch()},
                             {"stopped", stopped},           {"forced", forced},
                             {"endUnknown", endUnknown},     {"outputBytes", outputBytes},
                             {"omittedBytes", omittedBytes}, {"recordSize", recordSize}};
    if (outputLimit > 0) {
        object["outputLimit"] = outputLimit;
    }
    if (end.isValid()) {
        object["end"] = end.toMSecsSinceEpoch();
    }
    if (exitCode) {
        object["exitCode"] = *exitCode;
    }
    if (signal) {
        object["signal"] = *signal;
    }
    // Names are the user's text: never let a bad UTF-16 sequence throw.
    return QByteArray::fromStdString(
        object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<RunSummary> RunSummary::fromJson(const QByteArray& line) {
    const nlohmann::json object = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        return std::nullopt;
    }
    RunSummary summary;
    summary.version = static_cast<int>(number(object, "v").value_or(0));
    summary.id = text(object, "id");
    const std::optional<qint64> start = number(object, "start");
    if (summary.version < 1 || summary.id.isEmpty() || !start) {
        return std::nullopt;
    }
    summary.start = QDateTime::fromMSecsSinceEpoch(*start);
    summary.scriptId = text(object, "scriptId");
    summary.scriptName = text(object, "scriptName");
    summary.trigger = text(object, "trigger");
    if (const auto end = number(object, "end")) {
        summary.end = QDateTime::fromMSecsSinceEpoch(*end);
    }
    if (const auto code = number(object, "exitCode")) {
        summary.exitCode = static_cast<int>(*code);
    }
    if (const auto sig = number(object, "signal")) {
        summary.signal = static_cast<int>(*sig);
    }
    summary.stopped = flag(object, "stopped");
    summary.forced = flag(object, "forced");
    summary.endUnknown = flag(object, "endUnknown");
    summary.outputBytes = number(object, "outputBytes").value_or(0);
    summary.omittedBytes = number(object, "omittedBytes").value_or(0);
    summary.recordSize = number(object, "recordSize").value_or(0);
    summary.outputLimit = number(object, "outputLimit").value_or(0);
    return summary;
}
