#include "HistoryCommands.h"

#include "CommandLine.h"
#include "Console.h"
#include "FileIO.h"
#include "HistorySettings.h"
#include "RunDuration.h"
#include "RunHistoryStore.h"

#include <QDir>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

RunHistoryStore openStore() {
    RunHistoryStore store(RunHistoryStore::defaultFolder());
    // Complete what a program that ended left open; a folder that cannot be written is still read.
    if (QDir(store.folder()).exists() && !store.prepare()) {
        for (const QString& problem : store.recover(HistorySettings::limits())) {
            Console::error(problem);
        }
    }
    return store;
}

QString field(QString text) {
    return text.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

// "2026-12-18T21:05:03.120+01:00": local time with its offset.
QString localIso(const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

nlohmann::json jsonOf(const RunSummary& run) {
    nlohmann::json object = {
        {"id", utf8(run.id)},
        {"scriptId", utf8(run.scriptId)},
        {"script", utf8(run.scriptName)},
        {"trigger", run.trigger.isEmpty() ? nlohmann::json() : nlohmann::json(utf8(run.trigger))},
        {"start", utf8(localIso(run.start))},
        {"end", run.end.isValid() ? nlohmann::json(utf8(localIso(run.end))) : nlohmann::json()},
        {"durationMs", run.durationMilliseconds()},
        {"outcome", utf8(run.outcomeText())},
        {"exitCode", run.exitCode ? nlohmann::json(*run.exitCode) : nlohmann::json()},
        {"signal", run.signal ? nlohmann::json(*run.signal) : nlohmann::json()},
        {"stopped", run.stopped},
        {"endUnknown", run.endUnknown},
        {"outputBytes", run.outputBytes},
        {"omittedBytes", run.omittedBytes},
        {"timedOut", run.timedOut},
    };
    // What the run was given, for starting it again; a secret's value is never recorded.
    nlohmann::json parameters = nlohmann::json::object();
    for (const auto& [name, value] : run.parameters) {
        parameters[utf8(name)] = utf8(value);
    }
    object["parameters"] = parameters;
    nlohmann::json arguments = nlohmann::json::array();
    for (const QString& argument : run.arguments) {
        arguments.push_back(utf8(argument));
    }
    object["arguments"] = arguments;
    return object;
}

} // namespace

int HistoryCommands::list(const QString& script, int limit, bool json) {
    const RunHistoryStore store = openStore();
    QString error;
    const QList<RunSummary> runs = store.list(&error);
    if (!error.isEmpty()) {
        Console::error(error);
        return CommandLine::failed;
    }
    QList<RunSummary> shown;
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        if (limit > 0 && shown.size() >= limit) {
            break;
        }
        if (script.isEmpty() || it->scriptId == script || it->scriptName == script) {
            shown.append(*it);
        }
    }
    if (json) {
        nlohmann::json array = nlohmann::json::array();
        for (const RunSummary& run : shown) {
            array.push_back(jsonOf(run));
        }
        Console::out(QString::fromStdString(
                         array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) +
                     QLatin1Char('\n'));
        return 0;
    }
    QString text;
    for (const RunSummary& run : shown) {
        text +=
            run.id + QLatin1Char('\t') + field(run.scriptName) + QLatin1Char('\t') +
            run.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
            QLatin1Char('\t') +
            (run.endUnknown ? QStringLiteral("?") : RunDuration::text(run.durationMilliseconds())) +
            QLatin1Char('\t') + run.outcomeText() + QLatin1Char('\n');
    }
    Console::out(text);
    return 0;
}

int HistoryCommands::clear(const QString& script) {
    RunHistoryStore store(RunHistoryStore::defaultFolder());
    if (!QDir(store.folder()).exists()) {
        return 0;
    }
    QString error;
    const int removed = store.clear(script, &error);
    if (!error.isEmpty()) {
        Console::error(error);
        return CommandLine::failed;
    }
    if (!script.isEmpty() && removed == 0) {
        Console::error(QStringLiteral("no recorded run of \"%1\"").arg(script));
        return CommandLine::notFound;
    }
    return 0;
}

int HistoryCommands::log(const QString& runIdOrScript, bool onlyStdout, bool onlyStderr) {
    const RunHistoryStore store = openStore();
    const std::optional<RunSummary> run = store.find(runIdOrScript);
    if (!run) {
        Console::error(QStringLiteral("no recorded run has the id %1, and no script of that name "
                                      "has a recorded run")
                           .arg(runIdOrScript));
        return CommandLine::notFound;
    }
    QString error;
    const std::optional<RunRecord> record = store.readRecord(run->id, &error);
    if (!record) {
        Console::error(QStringLiteral("the run %1 cannot be shown: %2").arg(run->id, error));
        return CommandLine::failed;
    }
    // A damaged record shows what is intact of it, and says so after it.
    const bool damaged = !error.isEmpty();
    for (const RunRecord::Piece& piece : record->pieces) {
        if (piece.tag == RunRecord::omittedTag) {
            Console::error(RunRecord::markText(piece));
            continue;
        }
        if (piece.tag == RunRecord::droppedTag) {
            // A stream left out by the options has no gaps to show.
            const bool ofError = piece.stream == RunRecord::errorTag;
            if (!(onlyStdout && ofError) && !(onlyStderr && !ofError)) {
                Console::error(RunRecord::markText(piece));
            }
            continue;
        }
        const bool isError = piece.tag == RunRecord::errorTag;
        if ((onlyStdout && isError) || (onlyStderr && !isError)) {
            continue;
        }
        const bool toError = isError && !onlyStderr;
        FileIO::writeAll(toError ? STDERR_FILENO : STDOUT_FILENO, piece.bytes);
    }
    if (damaged) {
        Console::error(QStringLiteral("the run %1 is shown only in part: %2").arg(run->id, error));
        return CommandLine::failed;
    }
    const std::optional<int> status = run->shellStatus();
    if (!status) {
        Console::error(QStringLiteral("the run's end is unknown: ") + run->outcomeText());
        return CommandLine::failed;
    }
    return *status;
}
