#include "LocalCommands.h"

#include "AppConfig.h"
#include "CommandLine.h"
#include "Console.h"
#include "Preferences.h"
#include "ScriptExecutorManager.h"
#include "ScriptLookup.h"
#include "UnixSignalWatcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <nlohmann/json.hpp>

namespace {

qsizetype userRecords(const ScriptsManager& manager) {
    qsizetype count = 0;
    for (const ScriptPtr& script : manager.scripts.value()) {
        count += script->builtIn() ? 0 : 1;
    }
    return count;
}

bool holdsEmptyArray(const QString& file) {
    QFile raw(file);
    if (!raw.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = raw.readAll();
    const nlohmann::json parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    return !parsed.is_discarded() && parsed.is_array() && parsed.empty();
}

} // namespace

bool LocalCommands::loadLibrary(ScriptsManager& manager, QString* error) {
    if (Preferences::boolValue(Preferences::Identifier::includeBuiltInScripts)) {
        manager.loadBuiltInScripts();
    }
    const std::optional<QString> directory = AppConfig::applicationSupportDirectoryURL();
    if (!directory) {
        *error = QStringLiteral("the data folder cannot be found or created");
        return false;
    }
    const QString file = *directory + QStringLiteral("/Tarnwick.json");
    if (!QFileInfo::exists(file)) {
        return true; // no library yet: only the built-in scripts
    }
    manager.loadScripts(false);
    if (userRecords(manager) == 0 && !holdsEmptyArray(file)) {
        *error = QStringLiteral("the library file %1 cannot be read").arg(file);
        return false;
    }
    return true;
}

int LocalCommands::list() {
    ScriptsManager manager;
    QString error;
    if (!loadLibrary(manager, &error)) {
        Console::error(error);
        return CommandLine::failed;
    }
    QString text;
    for (const ScriptPtr& script : manager.scripts.value()) {
        text += Console::listLine(
            {script->id(), script->name(), script->category(), script->builtIn()});
    }
    Console::out(text);
    return 0;
}

int LocalCommands::run(const QString& idOrName) {
    ScriptsManager manager;
    QString error;
    if (!loadLibrary(manager, &error)) {
        Console::error(error);
        return CommandLine::failed;
    }
    const ScriptLookup::Result found = ScriptLookup::find(manager.scripts.value(), idOrName);
    if (found.outcome == ScriptLookup::Outcome::notFound) {
        Console::error(QStringLiteral("no script has the id or name \u201C%1\u201D").arg(idOrName));
        return CommandLine::notFound;
    }
    if (found.outcome == ScriptLookup::Outcome::ambiguous) {
        Console::error(QStringLiteral("%1 scripts are named \u201C%2\u201D; name one by its id "
                                      "(tarnwick list)")
                           .arg(found.matches)
                           .arg(idOrName));
        return CommandLine::failed;
    }

    ScriptExecutorManager executor;
    const ExecutionResult result = executor.startExecution(found.script);
    if (!result) {
        const AppError cause = result.error();
        const bool empty = cause.domain == QLatin1String("ExecutorManagerError") &&
                           cause.code == static_cast<int>(ExecutorManagerError::scriptIsEmpty);
        QString message = empty ? QStringLiteral("the script \u201C%1\u201D is empty")
                                      .arg(found.script->name())
                                : QStringLiteral("the script \u201C%1\u201D could not be started: %2")
                                      .arg(found.script->name(), cause.description);
        if (!empty && !cause.failureReason.isEmpty()) {
            message += QStringLiteral(" (") + cause.failureReason + QLatin1Char(')');
        }
        Console::error(message);
        return CommandLine::cannotStart;
    }

    const RunningScriptPtr running = result.runningScript();
    qsizetype printed = 0;
    const Subscription output = running->logs.subscribe([&printed](const QString& log) {
        if (log.size() > printed) {
            Console::out(log.mid(printed));
            printed = log.size();
        }
    });
    QObject::connect(running.get(), &RunningScript::ended, running.get(), [&running] {
                         QCoreApplication::exit(CommandLine::exitStatus(
                             running->exitCode(), running->terminationSignal()));
                     });
    // The child has a process group of its own, so the terminal's Ctrl-C reaches only us: the
    // first one stops the run as the stop button does, a second one stops waiting.
    UnixSignalWatcher signalWatcher({SIGINT, SIGTERM, SIGHUP});
    int interrupts = 0;
    QObject::connect(&signalWatcher, &UnixSignalWatcher::signalReceived, &signalWatcher,
                     [&](int signalNumber) {
                         if (++interrupts == 1) {
                             Console::error(QStringLiteral("stopping the run (again to stop waiting)"));
                             executor.stop(running);
                         } else {
                             QCoreApplication::exit(128 + signalNumber);
                         }
                     });
    return QCoreApplication::exec();
}
