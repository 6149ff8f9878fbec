#pragma once

#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"
#include "ScriptsManager.h"
#include "StatusItem.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class SaveFailureNotices;
class QAction;
class QMenu;
class QMessageBox;
class QWidget;
class DesktopNotifications;
class ParameterMemory;
class QuickLauncher;
class LoginEnvironmentLoader;
class RunHistory;
class RunOutcomeNotifier;
class RunStatistics;
class RunStatisticsRecorder;
class SleepWatcher;
class AppTriggerStatus;
class SystemdUserManager;
class TriggerScheduler;
class TriggerUnits;
class Updater;
class UpdateUserDriver;

// Owns the long-lived objects of the application, runs the start-up sequence, rebuilds the
// status menu every time it opens, starts the scripts chosen from it and saves the library when
// the application ends. Main thread only.
class TarnwickAppDelegate : public QObject {
    Q_OBJECT
public:
    explicit TarnwickAppDelegate(QObject* parent = nullptr);
    ~TarnwickAppDelegate() override;

    // Called with each step's name just before the step runs (tests record the order).
    std::function<void(const QString& step)> startupTrace;

    ScriptsManager& scriptsManager() const { return *scriptsManagerRef; }
    ScriptExecutorManager& executor() { return executorValue; }
    RunHistory* history() { return historyValue.get(); }
    StatusItem* statusItem() const { return statusItemValue.get(); }
    QMenu* statusMenu() const { return statusMenuValue.get(); }
    Updater* updaterController() const { return updaterValue.get(); }
    // The main window, which owns its controller (absent before the last start-up step).
    QWidget* mainWindowController() const { return mainWindow.get(); }

    // The main window with its controller, given the store and the executor (made at start-up).
    static std::unique_ptr<QWidget> createDefaultMainWindow(ScriptsManager& scriptsManager,
                                                            ScriptExecutorManager& executor);

    // Whether a system tray can show the status item (replaceable for tests).
    std::function<bool()> trayAvailable;

    // Tells how the runs started from the status menu and the hot keys ended; made at the first
    // such start. It uses the desktop's notification service on the session bus.
    RunOutcomeNotifier& runOutcomeNotifier();

public slots:
    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    void menuNeedsUpdate();
    // A script item: starts its script; any other sender does nothing.
    void execute(QAction* sender);
    void openMainWindow();
    void showAbout();
    void sendFeedbacks();
    void showSettings();
    void checkForUpdates();
    // The Quit item: saves everything and, when a file could not be saved, asks whether to try
    // again or quit without it.
    void terminate();
    // A signal to end: saves everything and ends; with a file that could not be saved, says so
    // in the journal and ends with unsavedChangesStatus.
    void terminateOnSignal(int signalNumber);
    // Opens the quick launcher (made at the first opening).
    void showLauncher();
    bool applicationOpenUntitledFile() const { return false; }

public:
    // The exit status of an end on a signal that left changes unsaved.
    static constexpr int unsavedChangesStatus = 74;
    // Asks what to do about the files that could not be saved (replaceable for tests): true
    // to try again, false to quit without them.
    std::function<bool(const QString& summary)> askToSaveAgain;
    // The about dialog's body: what Tarnwick does, its licence and what it includes.
    static QString aboutText();
    QMessageBox* currentAboutDialog() const { return aboutDialog; }
    QObject* preferencesWindowController() const { return preferecesWindowController.get(); }
    QuickLauncher* quickLauncher() const { return launcher.get(); }
    // How often and when each script ran ("RunStatistics.json"), made with the library's load.
    RunStatistics& runStatistics();
    // Fires the scripts' triggers (made at the last start-up step).
    TriggerScheduler* triggerScheduler() const { return triggersValue.get(); }
    // The systemd units of the triggers that also run while Tarnwick is closed.
    TriggerUnits* triggerUnits() const { return unitsValue.get(); }

signals:
    // "Settings…" was chosen (the settings window is opened too, when it is part of the build).
    void settingsRequested();

private:
    // One named step of the start-up, run in the table's order.
    struct StartupStep {
        QString name;
        void (TarnwickAppDelegate::*run)();
    };
    static const std::vector<StartupStep>& startupSteps();
    void registerDefaults();
    void setLogLevel();
    void showStatusItem();
    void createKeyboardLayout();
    void loadBuiltInScripts();
    void loadScripts();
    void setUpHotKeys();
    void applyLogMemoryPerRun();
    void setUpUpdater();
    void setUpStatusItem();
    void setUpMainWindow();
    void showStoredDataNotices();
    // Hands every store's unsaved changes to its writer and waits until they are written (or
    // failed): the end of the program.
    void saveEverything();
    bool askToSaveAgainInDialog(const QString& summary);
    // Hands a start from the status menu or a hot key to the outcome notifier.
    void tellOutcome(const ScriptPtr& script, const ExecutionResult& result);
    // Loads the scripts' run options and hands them to the executor.
    void setUpScriptOptions();
    void setUpParameterMemory();
    // Shows the main window with this run's log, or this script, selected (none: as it is).
    void openMainWindowOn(const std::shared_ptr<QObject>& object);
    // Registers the quick launcher's hot key from the preferences (none: nothing registered).
    void registerLauncherHotKey();
    // Starts the trigger scheduler, its wake watcher and its pause setting.
    void setUpTriggers();
    // A start by a trigger, as a hot-key start is told.
    void startFromTrigger(const StartRequest& request);

    ScriptsManager* scriptsManagerRef;
    std::unique_ptr<ScriptOptionsStore> scriptOptions; // before the executor that reads it
    // What runs inherit, when the login shell's environment is asked for.
    std::unique_ptr<LoginEnvironmentLoader> loginEnvironment;
    std::unique_ptr<ParameterMemory> parameterMemory; // the forms' last values
    ScriptExecutorManager executorValue;
    // Records every run of the executor; goes before it.
    std::unique_ptr<RunHistory> historyValue;
    std::unique_ptr<StatusItem> statusItemValue;
    std::unique_ptr<QMenu> statusMenuValue;
    std::unique_ptr<Updater> updaterValue;
    std::unique_ptr<UpdateUserDriver> updateDriver;
    std::unique_ptr<QWidget> mainWindow;
    // The settings window's controller, created at the first opening.
    std::unique_ptr<QObject> preferecesWindowController;
    bool terminated = false;
    std::unique_ptr<SaveFailureNotices> saveFailureNotices;
    bool noTrayAtStartup = false;
    QPointer<QMessageBox> aboutDialog;
    std::unique_ptr<RunOutcomeNotifier> outcomeNotifier;
    std::unique_ptr<RunStatistics> runStatisticsValue;
    std::unique_ptr<RunStatisticsRecorder> runStatisticsRecorder;
    std::unique_ptr<QuickLauncher> launcher;
    std::unique_ptr<SleepWatcher> sleepWatcher;
    std::unique_ptr<SystemdUserManager> systemdValue;
    std::unique_ptr<TriggerUnits> unitsValue;
    std::unique_ptr<TriggerScheduler> triggersValue;
    std::unique_ptr<AppTriggerStatus> triggerStatus;
};
