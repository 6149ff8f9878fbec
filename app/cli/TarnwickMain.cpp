#include "TarnwickMain.h"

#include "AppHotKeyManager.h"
#include "AppLogger.h"
#include "BuildConfig.h"
#include "CommandLine.h"
#include "Completion.h"
#include "Console.h"
#include "HistoryCommands.h"
#include "KeyringParameters.h"
#include "LocalCommands.h"
#include "ParameterFile.h"
#include "RemoteCommands.h"
#include "SingleInstance.h"
#include "TarnwickApp.h"
#include "TarnwickAppDelegate.h"
#include "TarnwickBus.h"
#include "TarnwickService.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace {

// The main window exists once the start-up sequence has run; a request that comes earlier (a
// second start right after the first) is kept until then.
void showWhenReady(QPointer<TarnwickAppDelegate> delegate, int attemptsLeft = 400) {
    if (!delegate) {
        return;
    }
    if (delegate->mainWindowController()) {
        delegate->openMainWindow();
        return;
    }
    if (attemptsLeft > 0) {
        QTimer::singleShot(25, delegate,
                           [delegate, attemptsLeft] { showWhenReady(delegate, attemptsLeft - 1); });
    }
}

// The same for the quick launcher.
void showLauncherWhenReady(const QPointer<TarnwickAppDelegate>& delegate, int attemptsLeft = 400) {
    if (!delegate) {
        return;
    }
    if (delegate->mainWindowController()) {
        delegate->showLauncher();
        return;
    }
    if (attemptsLeft > 0) {
        QTimer::singleShot(25, delegate, [delegate, attemptsLeft] {
            showLauncherWhenReady(delegate, attemptsLeft - 1);
        });
    }
}

// The values of `run`: those given inline, those read from --param-file and the secrets from
// the keyring; absent, with the reason told, when a file cannot be read or a secret be had. An
// inline value of a declared secret is warned about.
std::optional<QMap<QString, QString>> runParameters(const CommandLine::Parsed& parsed) {
    QMap<QString, QString> values = parsed.parameters;
    if (!values.isEmpty()) {
        const QSet<QString> secrets = LocalCommands::declaredSecrets(parsed.target);
        for (auto it = values.keyBegin(); it != values.keyEnd(); ++it) {
            if (secrets.contains(*it)) {
                Console::error(
                    QStringLiteral("warning: the secret %1 was given with --param, so other "
                                   "users of this computer can read it in the process list; "
                                   "use --param-file %1=PATH (or =- for standard input)")
                        .arg(*it));
            }
        }
    }
    const auto fromInput = [](const QString& path) { return path == QLatin1String("-"); };
    if (std::count_if(parsed.parameterFiles.begin(), parsed.parameterFiles.end(), fromInput) > 1) {
        Console::error(QStringLiteral("standard input (--param-file NAME=-) can give only one "
                                      "value"));
        return std::nullopt;
    }
    for (auto it = parsed.parameterFiles.begin(); it != parsed.parameterFiles.end(); ++it) {
        const ParameterFile::Result read = ParameterFile::read(it.key(), it.value());
        if (!read.value) {
            Console::error(read.error);
            return std::nullopt;
        }
        values.insert(it.key(), *read.value);
    }
    return KeyringParameters::add(parsed.target, std::move(values));
}

} // namespace

int TarnwickMain::run(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const CommandLine::Parsed parsed = CommandLine::parse(arguments);
    switch (parsed.command) {
    case CommandLine::Command::startApplication:
        return startApplication(argc, argv, false);
    case CommandLine::Command::show:
        return startApplication(argc, argv, true);
    case CommandLine::Command::launcher:
        return startApplication(argc, argv, false, true);
    case CommandLine::Command::help:
        Console::out(CommandLine::usage());
        return 0;
    case CommandLine::Command::version:
        Console::out(CommandLine::versionText());
        return 0;
    case CommandLine::Command::invalid:
        Console::error(parsed.error + QStringLiteral(" (see tarnwick --help)"));
        return CommandLine::usageError;
    case CommandLine::Command::list:
    case CommandLine::Command::run:
    case CommandLine::Command::stop:
    case CommandLine::Command::history:
    case CommandLine::Command::log:
    case CommandLine::Command::complete:
        break;
    }

    // No GUI object: the commands work without a display, from cron or over ssh.
    QCoreApplication core(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tarnwick.io"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(BuildConfig::version));
    AppLogger::setLevel(LogLevel::error);

    RemoteCommands remote(QDBusConnection::sessionBus());
    switch (parsed.command) {
    case CommandLine::Command::list:
        return remote.instanceRunning() ? remote.list(parsed.json)
                                        : LocalCommands::list(parsed.json);
    case CommandLine::Command::run: {
        if (parsed.json && !remote.instanceRunning()) {
            Console::error(QStringLiteral("--json needs a running Tarnwick: without one, the run "
                                          "happens here and only --wait makes sense"));
            return CommandLine::usageError;
        }
        const std::optional<QMap<QString, QString>> parameters = runParameters(parsed);
        if (!parameters) {
            return CommandLine::usageError;
        }
        return remote.instanceRunning()
                   ? remote.run(parsed.target, parsed.wait, parsed.json, parsed.scriptArguments,
                                *parameters)
                   : LocalCommands::run(parsed.target, parsed.scriptArguments, *parameters);
    }
    case CommandLine::Command::stop:
        if (!remote.instanceRunning()) {
            Console::error(QStringLiteral("Tarnwick is not running"));
            return CommandLine::failed;
        }
        return remote.stop(parsed.target);
    case CommandLine::Command::history:
        // The files are read directly, with or without a running instance.
        return parsed.clear ? HistoryCommands::clear(parsed.target)
                            : HistoryCommands::list(parsed.target, parsed.limit, parsed.json);
    case CommandLine::Command::log:
        return HistoryCommands::log(parsed.target, parsed.onlyStdout, parsed.onlyStderr);
    case CommandLine::Command::complete:
        return Completion::run(parsed.words);
    default:
        return CommandLine::failed;
    }
}

int TarnwickMain::startApplication(int argc, char** argv, bool showMainWindow, bool showLauncher) {
    // Qt would abort with a message about platform plugins; say what is missing instead.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // A shell without a display (ssh, a terminal multiplexer) may still share the session
        // bus of a desktop where Tarnwick runs: its window is shown there.
        QCoreApplication core(argc, argv);
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (SingleInstance::isRunning(bus)) {
            QString error;
            if (showLauncher ? SingleInstance::showRunningLauncher(bus, &error)
                             : SingleInstance::showRunningInstance(bus, &error)) {
                return 0;
            }
            Console::error(QStringLiteral("Tarnwick is running but does not answer: ") + error);
            return 1;
        }
        Console::error(QStringLiteral(
            "Tarnwick needs a graphical session, and none was found (neither DISPLAY nor "
            "WAYLAND_DISPLAY is set). Start it from your desktop, or on a virtual display: "
            "xvfb-run -a tarnwick. Without a display, \"tarnwick run NAME\" runs a script."));
        return 1;
    }
    TarnwickApp app(argc, argv);
    QPointer<TarnwickAppDelegate> delegate = app.appDelegate();
    QDBusConnection bus = QDBusConnection::sessionBus();

    // The object is in place before the name is claimed, so that whoever sees the name finds it.
    auto service = std::make_unique<TarnwickService>(
        delegate->scriptsManager(), delegate->executor(), [delegate] { showWhenReady(delegate); });
    service->setHotKeysSource([] { return AppHotKeyManager::shared().registeredHotKeys(); });
    service->setShowLauncher([delegate] { showLauncherWhenReady(delegate); });
    service->setRunHistory(delegate->history());
    service->exportOn(bus);

    // Before anything of the start-up sequence: the instance that owns the name is the only one
    // with a tray icon, hot-key grabs and a writer of the library file.
    for (int attempt = 0;; ++attempt) {
        const SingleInstance::Claim claim = SingleInstance::claim(bus);
        if (claim == SingleInstance::Claim::owner) {
            break;
        }
        if (claim == SingleInstance::Claim::noBus) {
            AppLogger::error(QStringLiteral(
                "no session bus: Tarnwick starts without its bus interface and cannot tell "
                "whether it already runs"));
            service.reset();
            break;
        }
        service->unexport();
        QString error;
        if (showLauncher ? SingleInstance::showRunningLauncher(bus, &error)
                         : SingleInstance::showRunningInstance(bus, &error)) {
            return 0;
        }
        // The other instance may have been ending just now: then the name is free again.
        if (attempt >= 2 || SingleInstance::isRunning(bus)) {
            Console::error(QStringLiteral("Tarnwick is already running but does not answer: ") +
                           error);
            return 1;
        }
        service->exportOn(bus);
    }

    // One writer of the data folder: an instance on another bus (another login of the same
    // user), or one that lost its bus name, holds it still.
    if (const DataFolderLock* lock = app.lockDataFolder();
        lock && lock->outcome() == DataFolderLock::Outcome::heldByAnother) {
        Console::error(QStringLiteral("Another Tarnwick holds the data folder %1 (it runs in "
                                      "another session or lost its bus name); this one ends "
                                      "without changing anything.")
                           .arg(lock->folder()));
        return 1;
    }

    if (service) {
        // Released only after the library has been saved on the way out (connected after the
        // application's own handler, so it runs after it).
        QObject::connect(&app, &QCoreApplication::aboutToQuit, service.get(), [&service, bus] {
            // The data folder before the name: whoever takes the name next finds it free.
            TarnwickApp::sharedApplication()->releaseDataFolder();
            service->unexport();
            if (bus.interface()) {
                bus.interface()->unregisterService(TarnwickBus::serviceName());
            }
        });
    }
    if (showMainWindow) {
        showWhenReady(delegate);
    }
    if (showLauncher) {
        showLauncherWhenReady(delegate);
    }
    const int status = app.run();
    service.reset();
    return status;
}
