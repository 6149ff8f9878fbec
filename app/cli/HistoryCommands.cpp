/*
 * Lists, clears and replays the recorded runs kept in the history folder. Listing and replaying
 * open the store through a helper that first lets it recover unfinished records, while clearing
 * opens it directly and does nothing when the folder is missing. Results go to standard output and
 * problems to standard error, and the returned number is the command's exit status; a replay
 * passes on the status of the recorded run itself.
 */
#include "HistoryCommands.h"

#include "CommandLine.h"
#include "Console.h"
#include "FileIO.h"
#include "HistorySettings.h"
#include "JsonText.h"
#include "LocalTimes.h"
#include "RunDuration.h"
#include "RunHistoryStore.h"

#include <QDir>
#include <map>
#include <unistd.h>

namespace {

// Recovery is tried only when the folder already exists, so that reading the history does not
// start one. Its problems are printed as warnings, and the store is returned either way.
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

// Keeps a script's name within its column: a tab or newline in it becomes one space, so the change
// cannot be undone by a reader, unlike the escapes of Console::listLine.
QString field(QString text) {
    return text.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

// "2026-12-18T21:05:03.120+01:00": local time with its offset.
QString localIso(const LocalTimes& local, const QDateTime& time) {
    return local.of(time).toString(Qt::ISODateWithMs);
}

// One run of `history --json`: its keys in sorted order, as a JSON document of them prints.
void writeJson(JsonText& json, const LocalTimes& local, const RunSummary& run) {
    // An empty text means that there is no value, so readers get null rather than "".
    const auto textOrNull = [&json](const QString& text) {
        if (text.isEmpty()) {
            json.null();
        } else {
            json.string(text);
        }
    };
    const auto numberOrNull = [&json](const std::optional<int>& value) {
        if (value) {
            json.number(*value);
        } else {
            json.null();
        }
    };
    json.beginObject();
    json.key("arguments");
    json.beginArray();
    for (const QString& argument : run.arguments) {
        json.string(argument);
    }
    json.endArray();
    json.key("durationMs");
    // Written even when the end is unknown; a reader has to look at "endUnknown" before relying on
    // it.
    json.number(run.durationMilliseconds());
    json.key("end");
    // An invalid end time becomes an empty text here, which textOrNull turns into null.
    textOrNull(run.end.isValid() ? localIso(local, run.end) : QString());
    json.key("endUnknown");
    json.boolean(run.endUnknown);
    json.key("exitCode");
    numberOrNull(run.exitCode);
    json.key("id");
    json.string(run.id);
    json.key("omittedBytes");
    json.number(run.omittedBytes);
    json.key("outcome");
    json.string(run.outcomeText());
    json.key("outputBytes");
    json.number(run.outputBytes);
    // What the run was given, for starting it again; a secret's value is never recorded.
    // By name, the last value of a name counting.
    std::map<std::string, std::string> parameters;
    for (const auto& [name, value] : run.parameters) {
        // Assignment overwrites, so a later value replaces an earlier one: a=1, b=2, a=3 gives
        // {"a":"3","b":"2"}. The map also hands the names back in sorted order, which JsonText
        // leaves to its caller.
        parameters[utf8(name)] = utf8(value);
    }
    json.key("parameters");
    json.beginObject();
    for (const auto& [name, value] : parameters) {
        json.key(name);
        json.string(value);
    }
    json.endObject();
    json.key("script");
    json.string(run.scriptName);
    json.key("scriptId");
    json.string(run.scriptId);
    json.key("signal");
    numberOrNull(run.signal);
    json.key("start");
    json.string(localIso(local, run.start));
    json.key("stopped");
    json.boolean(run.stopped);
    json.key("timedOut");
    json.boolean(run.timedOut);
    json.key("trigger");
    textOrNull(run.trigger);
    json.endObject();
}

} // namespace

int HistoryCommands::list(const QString& script, int limit, bool json) {
    const RunHistoryStore store = openStore();
    QString error;
    const QList<RunSummary> shown = store.listNewest(
        limit,
        [&script](const RunSummary& run) {
            // An empty script matches every run; otherwise the text has to equal the id or the
            // name exactly, so runs recorded under an older name are still found by id.
            return script.isEmpty() || run.scriptId == script || run.scriptName == script;
        },
        &error);
    // Checked before anything is printed, so a failed listing leaves standard output empty instead
    // of giving a partial list.
    if (!error.isEmpty()) {
        Console::error(error);
        return CommandLine::failed;
    }
    const LocalTimes local;
    if (json) {
        JsonText array;
        array.beginArray();
        for (const RunSummary& run : shown) {
            writeJson(array, local, run);
        }
        array.endArray();
        // With no matching run this still prints a valid document, "[]" and a line break, whereas
        // the plain listing prints no line at all.
        FileIO::writeAll(STDOUT_FILENO, QByteArray::fromStdString(array.text() + '\n'));
        return 0;
    }
    QString text;
    for (const RunSummary& run : shown) {
        text +=
            run.id + QLatin1Char('\t') + field(run.scriptName) + QLatin1Char('\t') +
            local.of(run.start).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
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
    // Whether the call failed is told by the error text, not by the count, so the text is examined
    // first.
    const int removed = store.clear(script, &error);
    if (!error.isEmpty()) {
        Console::error(error);
        return CommandLine::failed;
    }
    // Only a named script without recorded runs is reported as not found; clearing everything
    // succeeds even when there was nothing to remove.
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
    // Reads by the id of the run just found, since the argument may have been a script's name. The
    // error text can be filled in along with a record, so it is kept for the checks below.
    const std::optional<RunRecord> record = store.readRecord(run->id, &error);
    if (!record) {
        Console::error(QStringLiteral("the run %1 cannot be shown: %2").arg(run->id, error));
        return CommandLine::failed;
    }
    // A damaged record shows what is intact of it, and says so after it.
    const bool damaged = !error.isEmpty();
    for (const RunRecord::Piece& piece : record->pieces) {
        // This mark is shown whichever stream was chosen, and on standard error, so that it does
        // not mix with output being piped on.
        if (piece.tag == RunRecord::omittedTag) {
            Console::error(RunRecord::markText(piece));
            continue;
        }
        if (piece.tag == RunRecord::droppedTag) {
            // A stream left out by the options has no gaps to show.
            const bool ofError = piece.stream == RunRecord::errorTag;
            // With neither option both brackets are false and the mark is shown. With onlyStdout,
            // a gap in standard error makes the first bracket true and is passed over.
            if (!(onlyStdout && ofError) && !(onlyStderr && !ofError)) {
                Console::error(RunRecord::markText(piece));
            }
            continue;
        }
        const bool isError = piece.tag == RunRecord::errorTag;
        if ((onlyStdout && isError) || (onlyStderr && !isError)) {
            continue;
        }
        // Standard error chosen alone goes to standard output, where it can be piped or redirected
        // like any other result.
        const bool toError = isError && !onlyStderr;
        FileIO::writeAll(toError ? STDERR_FILENO : STDOUT_FILENO, piece.bytes);
    }
    // Comes before the run's own status, so a partly shown run that ended with 0 still answers
    // with a failure.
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
