#include "LocalCommands.h"

#include "AppConfig.h"
#include "AppHotKeyManager.h"
#include "CommandLine.h"
#include "Console.h"
#include "FileIO.h"
#include "HistorySettings.h"
#include "JsonOutput.h"
#include "Preferences.h"
#include "RunHistory.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"
#include "ScriptRunLock.h"
#include "ScriptStart.h"
#include "UnixSignalWatcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

qsizetype userRecords(const ScriptsManager& manager) {
    qsizetype count = 0;
    for (const ScriptPtr& script : manager.scripts.value()) {
        count += script->builtIn() ? 0 : 1;
    }
    return count;
}

bool holdsEmptyArray(const QString& file) {
    // Without blocking: a FIFO in the library's place must not hang the command.
    const auto raw = FileIO::readWholeFile(file);
    if (!raw) {
        return false;
    }
    const QByteArray& bytes = *raw;
    const nlohmann::json parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    return !parsed.is_discarded() && parsed.is_array() && parsed.empty();
}

// The stored bindings, read without the hot-key service (which would grab the keys). A missing
// or damaged file lists no hot keys: the scripts are what was asked for.
std::vector<RegisteredHotKey> storedHotKeys() {
    const std::optional<QString> path = AppHotKeyManager::filePath();
    if (!path || !QFileInfo::exists(*path)) {
        return {};
    }
    const std::optional<QByteArray> data = FileIO::readWholeFile(*path);
    if (!data) {
        return {};
    }
    return RegisteredHotKey::decode(*data).value_or(std::vector<RegisteredHotKey>());
}

} // namespace

std::optional<int> LocalCommands::applyTimerPolicy(ScriptRunLock& lock, const QString& name,
                                                   ScriptOptions::Policy policy) {
    switch (lock.acquireFor(policy)) {
    case ScriptRunLock::Outcome::acquired:
        return std::nullopt;
    case ScriptRunLock::Outcome::ignored:
        Console::error(QStringLiteral("The script \u201C%1\u201D is still running (process %2); "
                                      "this start was ignored.")
                           .arg(name)
                           .arg(lock.holder()));
        return CommandLine::ignored;
    case ScriptRunLock::Outcome::unavailable:
        // Without a runtime folder nothing can be kept apart; the run goes ahead.
        Console::error(
            QStringLiteral("the run lock %1 cannot be used; the run goes ahead").arg(lock.path()));
        return std::nullopt;
    }
    return std::nullopt;
}

bool LocalCommands::loadLibrary(ScriptsManager& manager, QString* error) {
    // The same defaults as the application's start-up, so both see the same scripts.
    Preferences::registerDefaults();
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
    // Read only: a file to set aside is left to the program.
    manager.setSetsAsideUnsafeFiles(false);
    manager.loadScripts(false);
    if (userRecords(manager) == 0 && !holdsEmptyArray(file)) {
        *error = QStringLiteral("the library file %1 cannot be read").arg(file);
        if (!manager.loadError().isEmpty()) {
            *error += QStringLiteral(": ") + manager.loadError();
        }
        return false;
    }
    return true;
}

int LocalCommands::list(bool json) {
    if (json) {
        QString error;
        const std::optional<QList<ScriptDetails>> scripts = scriptDetails(&error);
        if (!scripts) {
            Console::error(error);
            return CommandLine::failed;
        }
        Console::out(QString::fromUtf8(JsonOutput::scripts(*scripts)));
        return 0;
    }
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

std::optional<QList<ScriptDetails>> LocalCommands::scriptDetails(QString* error) {
    ScriptsManager manager;
    QString reason;
    if (!loadLibrary(manager, &reason)) {
        if (error) {
            *error = reason;
        }
        return std::nullopt;
    }
    return ScriptDetails::of(manager.scripts.value(), storedHotKeys());
}

std::optional<LocalCommands::Declarations> LocalCommands::declarations(const QString& idOrName) {
    ScriptsManager manager;
    QString error;
    if (!loadLibrary(manager, &error)) {
        return std::nullopt;
    }
    const ScriptStart::Outcome found = ScriptStart::find(manager.scripts.value(), idOrName);
    if (!found.script) {
        return std::nullopt;
    }
    const ScriptOptionsStore options;
    return Declarations{found.script->id(), options.options(found.script->id()).parameters};
}

QSet<QString> LocalCommands::declaredSecrets(const QString& idOrName) {
    QSet<QString> names;
    if (const std::optional<Declarations> declared = declarations(idOrName)) {
        for (const ScriptParameter& parameter : declared->parameters) {
            if (parameter.isSecret()) {
                names.insert(parameter.name);
            }
        }
    }
    return names;
}

int LocalCommands::run(const QString& idOrName, const QStringList& arguments,
                       const QMap<QString, QString>& parameters) {
    ScriptsManager manager;
    QString error;
    if (!loadLibrary(manager, &error)) {
        Console::error(error);
        return CommandLine::failed;
    }
    const ScriptStart::Outcome found = ScriptStart::find(manager.scripts.value(), idOrName);
    if (found.failure != ScriptStart::Failure::none) {
        Console::error(found.message);
        return found.failure == ScriptStart::Failure::noSuchScript ? CommandLine::notFound
                                                                   : CommandLine::failed;
    }
    ScriptExecutorManager executor;
    // The output goes to this command's own standard output and error; nobody looks at a log
    // here, so none is written and the output is not decoded into text either.
    executor.setLogFileLimit(0);
    executor.setKeepsLogText(false);
    // Read only here: the running instance is the one that changes the options.
    ScriptOptionsStore options;
    executor.setOptionsStore(&options);
    if (!options.loadError().isEmpty()) {
        // Not in a context other than the one its options ask for.
        Console::error(options.loadError());
        return CommandLine::failed;
    }
    // Recorded as in the application; a history that cannot be written only costs a warning.
    RunHistory history(HistorySettings::limits());
    history.attach(executor);
    QObject::connect(&history, &RunHistory::problem, &history,
                     [](const QString& message) { Console::error(message); });
    history.recover();
    RunningScriptPtr running;
    // The child has a process group of its own, so the terminal's Ctrl-C reaches only us: the
    // first one stops the run as the stop button does, a second one forces it, a third stops
    // waiting. SIGTERM and SIGHUP end this process at once, after the stop request, with the
    // status a shell's child would have, so that `timeout` works.
    UnixSignalWatcher signalWatcher({SIGINT, SIGTERM, SIGHUP});
    int interrupts = 0;
    QObject::connect(
        &signalWatcher, &UnixSignalWatcher::signalReceived, &signalWatcher, [&](int signalNumber) {
            if (signalNumber != SIGINT) {
                if (running) {
                    executor.stop(running);
                }
                QCoreApplication::exit(128 + signalNumber);
            } else if (++interrupts == 1) {
                Console::error(QStringLiteral("stopping the run (Ctrl-C again to force it)"));
                if (running) {
                    executor.stop(running);
                }
            } else if (interrupts == 2) {
                Console::error(
                    QStringLiteral("forcing the run to stop (Ctrl-C again to stop waiting)"));
                if (running) {
                    executor.forceStop(running);
                }
            } else {
                QCoreApplication::exit(128 + signalNumber);
            }
        });
    // A timer's start follows the policy also against the timer's runs in other processes.
    ScriptRunLock runLock(found.script->id());
    if (ScriptStart::startedBySystemdTimer()) {
        if (const std::optional<int> refused = applyTimerPolicy(
                runLock, found.script->name(), options.options(found.script->id()).policy)) {
            return *refused;
        }
    }
    const StartRequest request{found.script,
                               ScriptStart::startedBySystemdTimer() ? RunOrigin::schedule
                                                                    : RunOrigin::commandLine,
                               parameters,
                               arguments,
                               {}};
    const ScriptStart::Outcome started = ScriptStart::start(executor, request, nullptr);
    if (started.failure == ScriptStart::Failure::badParameter) {
        Console::error(started.message);
        return CommandLine::usageError;
    }
    if (started.failure != ScriptStart::Failure::none) {
        Console::error(started.message);
        return CommandLine::cannotStart;
    }

    running = started.running;
    Console::enlargeOutputPipe();
    // Each chunk goes out as it came, to the stream it came from, and is not kept here.
    QObject::connect(running.get(), &RunningScript::outputReceived, running.get(),
                     [](OutputStream stream, const QByteArray& bytes) {
                         Console::write(stream == OutputStream::standardError ? STDERR_FILENO
                                                                              : STDOUT_FILENO,
                                        bytes);
                     });
    QObject::connect(running.get(), &RunningScript::ended, running.get(), [&running] {
        QCoreApplication::exit(
            CommandLine::exitStatus(running->exitCode(), running->terminationSignal()));
    });
    const int status = QCoreApplication::exec();
    history.waitUntilWritten();
    QCoreApplication::sendPostedEvents(&history); // its warnings
    return status;
}
