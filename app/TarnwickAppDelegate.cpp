/*
 * Starts a tray application that runs scripts, connects its parts and brings it to an orderly end.
 * A table of named steps runs in order, and later steps lean on earlier ones: the triggers, set up
 * last, need the option store that loading the scripts creates. Scripts started from the menu, a
 * hot key, the launcher or a trigger go through one executor, and their results meet in
 * tellOutcome, which feeds the notifier. Ending sets the terminated flag, drops the triggers and
 * only then saves and waits for the disk, so that nothing new starts during the last writes.
 */
#include "TarnwickAppDelegate.h"

#include "AppActions.h"
#include "AppHotKeyManager.h"
#include "AppLogger.h"
#include "AppTriggerStatus.h"
#include "BuildConfig.h"
#include "FileManagerReveal.h"
#include "HistorySettings.h"
#include "HotKeyManager.h"
#include "HotKeyPlatform.h"
#include "HotKeyStartup.h"
#include "HotKeyText.h"
#include "KeyboardLayout.h"
#include "LauncherHotKeyPreference.h"
#include "LauncherHotKeyStatus.h"
#include "LoginEnvironmentLoader.h"
#include "LogindSleepWatcher.h"
#include "MainWindowContoller.h"
#include "PackageDocument.h"
#include "PaneHotKeys.h"
#include "ParameterMemory.h"
#include "ParameterPrompt.h"
#include "PreferenceKeys.h"
#include "Preferences.h"
#include "PreferencesWindowController.h"
#include "QuickLauncher.h"
#include "RunHistory.h"
#include "RunLogFolder.h"
#include "RunOutcomeNotifier.h"
#include "RunStatistics.h"
#include "RunStatisticsRecorder.h"
#include "SaveFailureNotices.h"
#include "SaveFailures.h"
#include "SettingsEnvironment.h"
#include "SidebarViewController.h"
#include "StatusMenuBuilder.h"
#include "StoredDataNotices.h"
#include "SystemdUserManager.h"
#include "TrayStatusBar.h"
#include "TriggerScheduler.h"
#include "TriggerUnits.h"
#include "UnreadableFileNotice.h"
#include "UpdateUserDriver.h"
#include "Updater.h"
#include "UpdaterAdapter.h"
#include "UserDefaults.h"
#include "WindowNotices.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QThreadPool>
#include <QUrl>

// The icons live in this static library: their resources must be registered by hand.
static void initResources() {
    // The macro declares a function at the place where it is used and so cannot stand inside a
    // namespace: this function must stay outside the unnamed one below.
    Q_INIT_RESOURCE(appicons);
}

namespace {

const QString statusImage = QStringLiteral(":/icons/Little.svg");
const QString applicationIcon = QStringLiteral(":/icons/tarnwick.svg");

} // namespace

TarnwickAppDelegate::TarnwickAppDelegate(QObject* parent)
    : QObject(parent), scriptsManagerRef(&ScriptsManager::shared()) {
    initResources();
    // Read once, in setUpStatusItem: a replacement has an effect only when it is set before the
    // start-up steps run.
    trayAvailable = [] { return TrayStatusBar::isAvailable(); };
    historyValue = std::make_unique<RunHistory>(HistorySettings::limits());
    historyValue->attach(executorValue);
    // Connected before recover() runs, so that a problem signalled during the recovery reaches the
    // log too.
    connect(historyValue.get(), &RunHistory::problem, this,
            [](const QString& message) { AppLogger::error(message); });
    historyValue->recover();
    // A file that cannot be saved is told in the window, which opens for it.
    saveFailureNotices =
        std::make_unique<SaveFailureNotices>(SaveFailures::shared(), WindowNotices::shared());
    // Queued, so the check runs from the event loop after the code that noted the failure has
    // returned. Before the last start-up step there is no window to show; setUpMainWindow then
    // looks at the pending notices itself.
    connect(
        &SaveFailures::shared(), &SaveFailures::changed, this,
        [this] {
            if (!SaveFailures::shared().isEmpty() && mainWindow && !mainWindow->isVisible() &&
                !terminated) {
                mainWindow->show();
            }
        },
        Qt::QueuedConnection);
    askToSaveAgain = [this](const QString& summary) { return askToSaveAgainInDialog(summary); };
}

// Members are destroyed after this body, in reverse order of declaration. The menu is declared
// after the status item and would go first, so the item has to be reset here by hand.
TarnwickAppDelegate::~TarnwickAppDelegate() {
    // The status item goes before its menu.
    statusItemValue.reset();
    // The notifier refers to the executor.
    outcomeNotifier.reset();
    launcher.reset();
    runStatisticsRecorder.reset();
    // The prompt was handed a plain pointer to parameterMemory. It is cleared here, while the
    // memory still exists, because the member goes only after this body.
    ParameterPrompt::setMemory(nullptr);
}

// The order matters: defaults are registered before steps that read preferences, and loadScripts
// creates the option store without which setUpTriggers, called by the last step, does nothing. The
// names are what startupTrace receives and may differ from the method's: "createMainWindow" runs
// setUpMainWindow.
const std::vector<TarnwickAppDelegate::StartupStep>& TarnwickAppDelegate::startupSteps() {
    static const std::vector<StartupStep> steps = {
        {QStringLiteral("registerDefaults"), &TarnwickAppDelegate::registerDefaults},
        {QStringLiteral("setLogLevel"), &TarnwickAppDelegate::setLogLevel},
        {QStringLiteral("setUpUpdater"), &TarnwickAppDelegate::setUpUpdater},
        {QStringLiteral("createStatusItem"), &TarnwickAppDelegate::setUpStatusItem},
        {QStringLiteral("showStatusItem"), &TarnwickAppDelegate::showStatusItem},
        {QStringLiteral("createKeyboardLayout"), &TarnwickAppDelegate::createKeyboardLayout},
        {QStringLiteral("loadBuiltInScripts"), &TarnwickAppDelegate::loadBuiltInScripts},
        {QStringLiteral("loadScripts"), &TarnwickAppDelegate::loadScripts},
        {QStringLiteral("prepareHotKeysManager"), &TarnwickAppDelegate::setUpHotKeys},
        {QStringLiteral("createMainWindow"), &TarnwickAppDelegate::setUpMainWindow},
    };
    return steps;
}

void TarnwickAppDelegate::applicationDidFinishLaunching() {
    // A step has no way to report failure or stop the sequence: one that cannot do its work
    // returns, and the next still runs. Without an update feed, for example, setUpUpdater leaves
    // early and the status item is created all the same.
    for (const StartupStep& step : startupSteps()) {
        if (startupTrace) {
            startupTrace(step.name);
        }
        (this->*step.run)();
    }
}

void TarnwickAppDelegate::registerDefaults() {
    Preferences::registerDefaults();
    // Applied once by hand, because the connection below reacts only to later changes.
    applyLogMemoryPerRun();
    // Logs that a crashed instance left in the cache: by a worker, not to slow the start.
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    // The job gets its own copy of the date and touches no member, so it does not depend on this
    // object still being there when it runs.
    QThreadPool::globalInstance()->start([dayAgo] { RunLogFolder::removeStale(dayAgo); });
    // Runs started afterwards follow a change, whoever makes it.
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(Preferences::logMemoryPerRunKey)) {
            applyLogMemoryPerRun();
        }
    });
}

void TarnwickAppDelegate::setLogLevel() {
    AppLogger::setLevel(LogLevel::error);
}

void TarnwickAppDelegate::showStatusItem() {
    if (statusItemValue) {
        statusItemValue->show();
    }
}

void TarnwickAppDelegate::createKeyboardLayout() {
    KeyboardLayout::setSharedBackend(HotKeyPlatform::makeKeymapBackend());
}

void TarnwickAppDelegate::loadBuiltInScripts() {
    if (Preferences::boolValue(Preferences::Identifier::includeBuiltInScripts)) {
        scriptsManager().loadBuiltInScripts();
    }
}

void TarnwickAppDelegate::loadScripts() {
    scriptsManager().loadScripts(false);
    // A damaged library must not look like a first launch.
    UnreadableFileNotice::setAsideAndTell(
        QStringLiteral("Tarnwick.json"), tr("Your scripts are in that file."),
        [this](QString* aside) { return scriptsManager().setAsideUnreadableFile(aside); },
        WindowNotices::shared());
    // Done before the hot keys and triggers are set up, so that the executor has its options store
    // by the time either of them can start a script.
    setUpScriptOptions();
    runStatistics();
}

void TarnwickAppDelegate::setUpHotKeys() {
    // Comes before the registrations below, which go through this backend.
    HotKeyManager::setBackend(HotKeyPlatform::makeHotKeyBackend());
    prepareHotKeysManager(
        scriptsManager(), [this](const ScriptPtr& script) -> std::optional<AppError> {
            // A form, when the script has parameters, tells its own outcome later.
            auto failure = std::make_shared<std::optional<AppError>>();
            // The callback writes an error into a slot it shares with the enclosing function. When
            // it runs before start() returns, the hot-key manager gets that error. When a form is
            // still open, the function has long returned by the time the callback runs; the shared
            // pointer keeps the slot alive, and the outcome reaches the user through tellOutcome
            // alone.
            ParameterPrompt::start(executorValue,
                                   StartRequest{script, RunOrigin::hotkey, {}, {}, {}},
                                   [this, script, failure](const ExecutionResult& result) {
                                       tellOutcome(script, result);
                                       if (!result) {
                                           *failure = result.error();
                                       }
                                   });
            // Empty means "no failure so far", not "started": an open form gives the same answer
            // as a successful start.
            return *failure;
        });
    UnreadableFileNotice::setAsideAndTell(
        QStringLiteral("HotKeys.json"), tr("Your hot keys are in that file."),
        [](QString* aside) { return AppHotKeyManager::shared().setAsideUnreadableFile(aside); },
        WindowNotices::shared());
    registerLauncherHotKey();
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(LauncherHotKeyPreference::key)) {
            registerLauncherHotKey();
        }
    });
}

void TarnwickAppDelegate::applyLogMemoryPerRun() {
    // The setting is in mebibytes, the executor wants bytes: 8 becomes 8,388,608. The cast comes
    // before the multiplication so that it is done in 64 bits; 2048 gives 2,147,483,648, one more
    // than a 32-bit int can hold.
    executorValue.setLogTailBytes(qint64(Preferences::logMemoryPerRun()) * 1024 * 1024);
}

void TarnwickAppDelegate::setUpUpdater() {
    // The build's feed, unless the launch arguments or the settings name another (as the
    // updater's own setting may).
    QString feed = UserDefaults::standard().stringValue(QStringLiteral("SUFeedURL")).trimmed();
    // Tested after trimming, so a setting of blanks alone counts as unset and the build's feed is
    // used.
    if (feed.isEmpty()) {
        feed = QString::fromUtf8(BuildConfig::feedURL).trimmed();
    }
    // Without a feed updaterValue stays null, and the rest of the class relies on that:
    // menuNeedsUpdate sets no update command and checkForUpdates does nothing.
    if (feed.isEmpty()) {
        AppLogger::error(QStringLiteral("SUFeedURL is not defined in Info.plist or empty"));
        return;
    }
    updaterValue = std::make_unique<Updater>(QUrl(feed), QString::fromUtf8(BuildConfig::version));
    // Made before start(), so that the driver is in place when the updater begins its work. It
    // refers to the updater and is declared after it, so it is also destroyed first.
    updateDriver = std::make_unique<UpdateUserDriver>(*updaterValue);
    updaterValue->start();
    // On at every start-up, whatever was chosen before.
    updaterValue->setAutomaticallyChecksForUpdates(true);
}

void TarnwickAppDelegate::setUpStatusItem() {
    // A status bar that was set before the start-up is kept; the tray one only fills the gap.
    if (!StatusItem::systemStatusBar()) {
        StatusItem::setSystemStatusBar(std::make_shared<TrayStatusBar>());
    }
    statusItemValue = std::make_unique<StatusItem>();
    statusItemValue->setTitle(QStringLiteral("Tarnwick"));
    statusItemValue->setImage(statusImage);
    statusItemValue->show();
    statusMenuValue = std::make_unique<QMenu>();
    statusMenuValue->setObjectName(QStringLiteral("statusMenu"));
    // The menu is rebuilt each time it is about to open. The first filling below happens before
    // loadScripts has run, so the scripts loaded there get into the menu through this connection.
    connect(statusMenuValue.get(), &QMenu::aboutToShow, this,
            &TarnwickAppDelegate::menuNeedsUpdate);
    // Filled once now so that a tray that reads the menu before it opens finds its items.
    menuNeedsUpdate();
    // An empty trayAvailable counts as "there is a tray". The flag set here is read in
    // setUpMainWindow, which then shows the window so that the program can be reached without a
    // status item.
    if (trayAvailable && !trayAvailable()) {
        AppLogger::error(QStringLiteral(
            "applicationDidFinishLaunching(_:): no system tray is available; the scripts window is "
            "shown and the status item appears when a tray does"));
        noTrayAtStartup = true;
    }
}

void TarnwickAppDelegate::setUpMainWindow() {
    // The triggers start in the last step, with everything they start scripts through in
    // place, and before the window, which shows their state.
    setUpTriggers();
    // Made hidden; the end of this method decides whether it is shown.
    mainWindow = createDefaultMainWindow(scriptsManager(), executorValue);
    if (!mainWindow) {
        AppLogger::error(QStringLiteral("unable to find MainWindowController"));
        return;
    }
    if (MainWindowContoller* controller = MainWindowContoller::of(mainWindow.get())) {
        controller->setRunHistory(historyValue.get());
    }
    // Data that was not used, or a file that could not be read, is told at once.
    showStoredDataNotices();
    // The window opens by itself for one of three reasons: there are no scripts, no tray was
    // found, or a notice is waiting. With five scripts, a tray and no notice it stays hidden. The
    // test must follow showStoredDataNotices, whose notices count here, as do those posted by the
    // earlier steps.
    if (scriptsManager().scripts.value().isEmpty() || noTrayAtStartup ||
        !WindowNotices::shared().isEmpty()) {
        mainWindow->show();
    }
}

void TarnwickAppDelegate::showStoredDataNotices() {
    // Data that other users could change was not used: the user must learn it at start, not
    // from the log. Each notice stands in the main window's notice band.
    for (const StoredDataNotice& stored : StoredDataNotices::shared().value()) {
        WindowNotice notice;
        notice.key = QStringLiteral("stored data: ") + stored.path;
        notice.text = stored.message;
        const bool folder = stored.kind == StoredDataNotice::Kind::folderOpenToOthers;
        // A file that was set aside is shown where it is now, not under its old path. The action
        // holds its own copy of the path, as it is clicked long after this loop has ended.
        const QString shown = stored.setAsidePath.isEmpty() ? stored.path : stored.setAsidePath;
        notice.actions.append({folder ? tr("Show folder") : tr("Show file"),
                               [shown] { FileManagerReveal::reveal(shown); }});
        WindowNotices::shared().post(notice);
    }
}

std::unique_ptr<QWidget>
TarnwickAppDelegate::createDefaultMainWindow(ScriptsManager& scriptsManager,
                                             ScriptExecutorManager& executor) {
    return MainWindowContoller::makeMainWindow(scriptsManager, executor);
}

void TarnwickAppDelegate::applicationWillTerminate() {
    // The first call does the work and later ones return, so the ending can be reached by more
    // than one way.
    if (terminated) {
        return;
    }
    // Set before the saving: a failure noted from here on must not open the main window, and the
    // handler connected in the constructor checks this flag.
    terminated = true;
    // Nothing starts while the program ends.
    triggerStatus.reset();
    // The scheduler goes before the units because its handledOutside callback reads unitsValue.
    // The status object, built on both, has gone before either.
    triggersValue.reset();
    unitsValue.reset();
    saveEverything();
    if (!SaveFailures::shared().isEmpty()) {
        AppLogger::error(QStringLiteral("Tarnwick ends with changes that could not be saved: ") +
                         SaveFailureNotices::summary(SaveFailures::shared().failures()));
    }
}

// Must bear being called twice: terminate() calls it first and then again through
// applicationWillTerminate().
void TarnwickAppDelegate::saveEverything() {
    scriptsManager().saveScripts();
    // The end of the program is the one place that waits for the disk: nothing may be lost.
    scriptsManager().flushSaves();
    AppHotKeyManager::flushSharedSaves();
    // The stores below are null when the program ends before the start-up has created them.
    if (scriptOptions) {
        scriptOptions->flush();
    }
    if (parameterMemory) {
        parameterMemory->flush();
    }
    if (runStatisticsValue) {
        runStatisticsValue->waitForWrites();
    }
}

bool TarnwickAppDelegate::askToSaveAgainInDialog(const QString& summary) {
    QMessageBox box(mainWindow.get());
    box.setObjectName(QStringLiteral("unsavedChangesQuestion"));
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Tarnwick"));
    box.setText(tr("Some of your changes could not be saved."));
    box.setInformativeText(tr("%1. If you quit now, these changes are lost.").arg(summary));
    QPushButton* again = box.addButton(tr("Save Again"), QMessageBox::AcceptRole);
    // Neither button has the reject role, so Qt finds no escape button and the Esc key has no
    // effect: the user has to choose.
    box.addButton(tr("Quit Anyway"), QMessageBox::DestructiveRole);
    // Enter alone tries the save again; losing the changes takes a deliberate click.
    box.setDefaultButton(again);
    box.exec();
    return box.clickedButton() == again;
}

void TarnwickAppDelegate::menuNeedsUpdate() {
    if (!statusMenuValue) {
        return;
    }
    StatusMenuBuilder::Commands commands;
    commands.showLauncher = [this] { showLauncher(); };
    // The statistics can still name a script that has left the library. Such an id is skipped and
    // not replaced by the next one: of three recent ids with one script gone, two are listed.
    for (const QString& id : runStatistics().mostRecent(StatusMenuBuilder::recentCount)) {
        if (const ScriptPtr script = scriptsManager().script(id)) {
            commands.recentScripts.append(script);
        }
    }
    commands.showAbout = [this] { showAbout(); };
    if (updaterValue) {
        commands.checkForUpdates = [this] { checkForUpdates(); };
    }
    commands.showSettings = [this] { showSettings(); };
    commands.sendFeedbacks = [this] { sendFeedbacks(); };
    commands.terminate = [this] { terminate(); };
    commands.openMainWindow = [this] { openMainWindow(); };
    commands.execute = [this](QAction* sender) { execute(sender); };
    // Looked up when the menu is built, so a changed hot key shows at the next opening. A script
    // without one gets an empty text.
    commands.hotKeyText = [](const QString& scriptId) {
        const std::optional<HotKeyInfos> infos = AppHotKeyManager::shared().hotKeyInfos(scriptId);
        return infos ? HotKeyText::of(infos->modifiers, infos->key) : QString();
    };
    StatusMenuBuilder::rebuild(
        *statusMenuValue, scriptsManager().scripts.value(), scriptsManager().categories(),
        Preferences::boolValue(Preferences::Identifier::arrangeScriptMenuByCategories), commands);
    if (statusItemValue) {
        statusItemValue->setMenu(statusMenuValue.get());
    }
}

void TarnwickAppDelegate::execute(QAction* sender) {
    const ScriptPtr script = StatusMenuBuilder::representedScript(sender);
    if (!script) {
        return;
    }
    // The callback holds the script by shared pointer, so it stays alive while a parameter form is
    // open, even if it is removed from the library meanwhile.
    ParameterPrompt::start(executorValue, StartRequest{script, RunOrigin::menu, {}, {}, {}},
                           [this, script](const ExecutionResult& result) {
                               tellOutcome(script, result);
                               if (!result) {
                                   AppLogger::error(result.error(), "execute(_:)", 226);
                               }
                           });
}

RunOutcomeNotifier& TarnwickAppDelegate::runOutcomeNotifier() {
    if (!outcomeNotifier) {
        outcomeNotifier = std::make_unique<RunOutcomeNotifier>(executorValue);
        outcomeNotifier->openRun = [this](const RunningScriptPtr& running) {
            openMainWindowOn(running);
        };
        outcomeNotifier->openScript = [this](const ScriptPtr& script) { openMainWindowOn(script); };
    }
    return *outcomeNotifier;
}

void TarnwickAppDelegate::setUpTriggers() {
    // A second call would replace a scheduler that others refer to, and without the option store
    // there is nothing to read triggers from.
    if (triggersValue || !scriptOptions) {
        return;
    }
    triggersValue = std::make_unique<TriggerScheduler>(
        scriptsManager(), *scriptOptions,
        [this](const StartRequest& request) { startFromTrigger(request); });
    // A bus at another address stands in for the system bus's logind in tests.
    sleepWatcher =
        std::make_unique<LogindSleepWatcher>(qEnvironmentVariable("TARNWICK_LOGIND_BUS_ADDRESS"));
    // Passed as a plain pointer: the watcher must outlive the scheduler, which its earlier
    // declaration in the class ensures.
    triggersValue->setSleepWatcher(sleepWatcher.get());
    systemdValue = std::make_unique<SystemdUserManager>();
    unitsValue = std::make_unique<TriggerUnits>(scriptsManager(), *scriptOptions, *systemdValue,
                                                QCoreApplication::applicationFilePath());
    // A timer that systemd runs reaches this instance through the command line: not twice.
    triggersValue->handledOutside = [this](const QString& scriptId, const Trigger& trigger) {
        // Both conditions are needed. A trigger that should also run while the program is closed,
        // but whose unit is not installed, stays with the scheduler and is not lost.
        return trigger.alsoWhenNotRunning && unitsValue->isInstalled(scriptId);
    };
    unitsValue->start();
    triggerStatus = std::make_unique<AppTriggerStatus>(*scriptOptions, *triggersValue, *unitsValue);
    TriggerStatus::setShared(triggerStatus.get());
    const auto applyPause = [this] {
        triggersValue->setPaused(
            UserDefaults::standard().boolValue(QLatin1String(PreferenceKeys::pauseAllTriggers)));
    };
    // Applied before start(), so that a pause chosen in an earlier session holds from the first
    // moment.
    applyPause();
    connect(&UserDefaults::standard(), &UserDefaults::changed, this,
            [applyPause](const QString& key) {
                if (key == QLatin1String(PreferenceKeys::pauseAllTriggers)) {
                    applyPause();
                }
            });
    // Last on purpose: once started, the scheduler may fire, and by then the sleep watcher,
    // handledOutside and the pause have to be in place.
    triggersValue->start();
}

void TarnwickAppDelegate::startFromTrigger(const StartRequest& request) {
    // Nobody is there to fill in a form: parameters take their defaults, as on the command line
    // without values, and a required one without a default fails the start.
    ExecutionResult result = executorValue.start(request);
    // Only a parameter error is reworded, so that the message names the script and says that a
    // trigger was behind it; the original reason is kept. Other errors pass through unchanged.
    if (!result && isError(result.error(), ExecutorManagerError::badParameter)) {
        AppError error;
        error.domain = QStringLiteral("Trigger");
        error.code = 1;
        error.description =
            tr("A trigger could not start \u201C%1\u201D.").arg(request.script->name());
        error.failureReason = result.error().failureReason;
        result = ExecutionResult::failure(error);
    }
    tellOutcome(request.script, result);
    if (!result) {
        AppLogger::error(result.error(), "startFromTrigger", __LINE__);
    }
}

void TarnwickAppDelegate::setUpParameterMemory() {
    parameterMemory = std::make_unique<ParameterMemory>();
    // Handed over during loadScripts, before the hot keys and the main window exist, so that forms
    // opened from them find the remembered values.
    ParameterPrompt::setMemory(parameterMemory.get());
    UnreadableFileNotice::setAsideAndTell(
        QString::fromLatin1(ParameterMemory::fileName),
        tr("The last values of your scripts' parameter forms are in that file."),
        [this](QString* aside) { return parameterMemory->setAsideUnreadableFile(aside); },
        WindowNotices::shared());
}

void TarnwickAppDelegate::setUpScriptOptions() {
    // The executor keeps using the store it was given, so a second call must not replace it. The
    // guard also prevents the two connections below from being made twice, which would tell each
    // deferred start twice.
    if (scriptOptions) {
        return;
    }
    scriptOptions = std::make_unique<ScriptOptionsStore>();
    executorValue.setOptionsStore(scriptOptions.get());
    loginEnvironment = std::make_unique<LoginEnvironmentLoader>();
    setUpParameterMemory();
    UnreadableFileNotice::setAsideAndTell(
        QString::fromLatin1(ScriptOptionsStore::fileName),
        tr("Your scripts' run options are in that file."),
        [this](QString* aside) { return scriptOptions->setAsideUnreadableFile(aside); },
        WindowNotices::shared());
    connect(&executorValue, &ScriptExecutorManager::deferredStartBegan, this,
            [this](const RunningScriptPtr& running, const ScriptPtr& script) {
                tellOutcome(script, ExecutionResult::success(running));
            });
    connect(&executorValue, &ScriptExecutorManager::deferredStartFailed, this,
            [this](const ScriptPtr& script, const AppError& error, const RunningScriptPtr& shown) {
                ExecutionResult result = ExecutionResult::failure(error);
                tellOutcome(script, result.withFailedStart(shown));
            });
}

// Menu, hot-key, launcher and trigger starts all report here. A deferred start comes by twice:
// first it returns at the check below, later it arrives as a success or a failure through the
// signals connected in setUpScriptOptions.
void TarnwickAppDelegate::tellOutcome(const ScriptPtr& script, const ExecutionResult& result) {
    if (result.isDeferred()) {
        return; // told when it begins (deferredStartBegan)
    }
    if (result) {
        runOutcomeNotifier().follow(result.runningScript(), script);
    } else {
        runOutcomeNotifier().startFailed(script, result.error(), result.failedStart());
    }
}

void TarnwickAppDelegate::openMainWindowOn(const std::shared_ptr<QObject>& object) {
    openMainWindow();
    MainWindowContoller* controller = MainWindowContoller::of(mainWindow.get());
    // The window has already been brought forward; with nothing to select, or no sidebar to select
    // it in, that is all that happens.
    if (!object || !controller || !controller->sidebar()) {
        return;
    }
    // A record that left the library has no row: the selection then stays as it is.
    controller->sidebar()->select(object.get());
}

void TarnwickAppDelegate::openMainWindow() {
    if (!mainWindow) {
        AppLogger::error(QStringLiteral("mainwindowController is nil..."));
        return;
    }
    mainWindow->show();
    // Showing a window that is already visible does not bring it forward, hence the two further
    // calls.
    mainWindow->raise();
    mainWindow->activateWindow();
}

void TarnwickAppDelegate::showAbout() {
    // The dialog deletes itself when closed, which turns the QPointer null, so the next call
    // builds a new one. While it is open, a call only brings it to the front.
    if (!aboutDialog) {
        aboutDialog = new QMessageBox();
        aboutDialog->setAttribute(Qt::WA_DeleteOnClose);
        aboutDialog->setObjectName(QStringLiteral("aboutDialog"));
        aboutDialog->setWindowTitle(tr("About Tarnwick"));
        aboutDialog->setIconPixmap(QIcon(applicationIcon).pixmap(96, 96));
        aboutDialog->setTextFormat(Qt::RichText);
        aboutDialog->setText(
            QStringLiteral("<h2>Tarnwick</h2><p>%1</p>")
                .arg(tr("Version %1").arg(QString::fromUtf8(BuildConfig::version))));
        aboutDialog->setInformativeText(aboutText());
        aboutDialog->setStandardButtons(QMessageBox::Close);
    }
    aboutDialog->show();
    aboutDialog->raise();
    aboutDialog->activateWindow();
}

QString TarnwickAppDelegate::aboutText() {
    // The package's copyright file holds the licence and the notices of what is bundled (the
    // BSD licence of highlight.js asks for its notice in every binary copy).
    const PackageDocument copyright(QStringLiteral("copyright"),
                                    QStringLiteral("packaging/copyright"));
    // When the file is not found, the link names the first candidate, so the text still tells
    // where it belongs. The candidate list must not be empty, as constFirst() requires an element.
    const QString path = copyright.location().value_or(copyright.candidates().constFirst());
    const QString link =
        QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), path.toHtmlEscaped());
    return tr("Runs your scripts from the tray, the scripts window or a global hot key.") +
           QStringLiteral("<br><br>") +
           tr("Tarnwick is distributed under the terms of the MIT licence that comes with it, "
              "in %1.")
               .arg(link) +
           QStringLiteral("<br>") +
           tr("It includes highlight.js 11.7.0, © 2006 Ivan Sagalaev, under the BSD 3-Clause "
              "License, and colour themes under their authors' licences, all told in that "
              "file.");
}

void TarnwickAppDelegate::sendFeedbacks() {
    AppActions::sendMail(QString::fromUtf8(BuildConfig::feedbackAddress),
                         QStringLiteral("[Tarnwick] Feedbacks"));
}

void TarnwickAppDelegate::showSettings() {
    // The member holds a plain QObject, while showSettings needs a holder of the real type that it
    // can fill. Ownership moves out here and back below. The cast is right because nothing but
    // this method stores anything in the member; at the first opening it is null and stays null
    // through the cast.
    std::unique_ptr<PreferencesWindowController> holder(
        static_cast<PreferencesWindowController*>(preferecesWindowController.release()));
    PreferencesWindowController::showSettings(
        holder, SettingsEnvironment::standard(UpdaterAdapter::of(updaterValue.get())));
    // Put back before the signal, so that a listener asking for the controller gets it.
    preferecesWindowController = std::move(holder);
    emit settingsRequested();
}

void TarnwickAppDelegate::checkForUpdates() {
    if (updaterValue) {
        updaterValue->checkForUpdates();
    }
}

void TarnwickAppDelegate::terminate() {
    if (terminated) {
        return;
    }
    // Saved first, whatever is open: a window that refuses to close (the settings window only
    // hides) or a dialog's own event loop would otherwise hold up or cancel a plain quit().
    saveEverything();
    // Asks again after each retry that leaves something unsaved. If the user chooses to save again
    // and the retry succeeds, the list is empty and no second question comes. An empty
    // askToSaveAgain ends the loop without a question.
    while (!SaveFailures::shared().isEmpty() && askToSaveAgain &&
           askToSaveAgain(SaveFailureNotices::summary(SaveFailures::shared().failures()))) {
        SaveFailures::shared().retryAllAndWait();
    }
    // Saves once more, which also picks up changes made while the question was open, and sets the
    // flag that makes a second terminate() return at once.
    applicationWillTerminate();
    // Every event loop ends, the dialogs' nested ones too, and none starts again; the main
    // loop's end then emits aboutToQuit for the rest of the orderly end.
    QCoreApplication::exit(0);
}

void TarnwickAppDelegate::terminateOnSignal(int signalNumber) {
    if (terminated) {
        return;
    }
    applicationWillTerminate();
    // The saves have been waited for by now, so what is still listed did fail and is not merely
    // pending.
    if (!SaveFailures::shared().isEmpty()) {
        // Nobody to ask: the journal tells what was lost, and the status that something was.
        AppLogger::error(QStringLiteral("ending on signal %1; these changes are lost: %2")
                             .arg(signalNumber)
                             .arg(SaveFailureNotices::summary(SaveFailures::shared().failures())));
        QCoreApplication::exit(unsavedChangesStatus);
        return;
    }
    QCoreApplication::exit(0);
}

// Made by whichever caller comes first; during start-up that is the first filling of the status
// menu, ahead of loadScripts. The recorder is created together with the statistics, so runs are
// counted from then on.
RunStatistics& TarnwickAppDelegate::runStatistics() {
    if (!runStatisticsValue) {
        runStatisticsValue = std::make_unique<RunStatistics>(RunStatistics::defaultPath());
        runStatisticsRecorder = std::make_unique<RunStatisticsRecorder>(
            scriptsManager(), executorValue, *runStatisticsValue);
    }
    return *runStatisticsValue;
}

void TarnwickAppDelegate::showLauncher() {
    if (!launcher) {
        // Kept after the first opening and presented again later. It refers to the statistics,
        // which is why the destructor drops it in its body while they still exist.
        launcher = std::make_unique<QuickLauncher>(
            scriptsManager(), runStatistics(), [](const QString& scriptId) {
                const std::optional<HotKeyInfos> infos =
                    AppHotKeyManager::shared().hotKeyInfos(scriptId);
                return infos ? HotKeyText::of(infos->modifiers, infos->key) : QString();
            });
        launcher->onRun = [this](const ScriptPtr& script) {
            ParameterPrompt::start(
                executorValue, StartRequest{script, RunOrigin::launcher, {}, {}, {}},
                [this, script](const ExecutionResult& result) {
                    tellOutcome(script, result);
                    if (!result) {
                        AppLogger::error(result.error(), "showLauncher()", __LINE__);
                    }
                });
        };
        launcher->onOpen = [this](const ScriptPtr& script) { openMainWindowOn(script); };
    }
    launcher->present();
}

void TarnwickAppDelegate::registerLauncherHotKey() {
    const QString identifier = QString::fromLatin1(LauncherHotKeyPreference::hotKeyIdentifier);
    // Runs at start-up and after each change of the preference. The old registration goes first,
    // so that a changed or removed hot key does not leave the former one active.
    HotKeyManager::unregisterHotKey(identifier);
    const auto hotKey = LauncherHotKeyPreference::stored();
    if (!hotKey) {
        // Clears a refusal reported earlier: with no hot key chosen there is nothing left to
        // complain about.
        LauncherHotKeyStatus::shared().report(std::nullopt);
        return;
    }
    // The hot-key manager keeps the callback, and the destructor does not unregister it. The
    // guarded pointer turns null when this object goes, and a later key press then does nothing.
    QPointer<TarnwickAppDelegate> self(this);
    const bool registered = HotKeyManager::registerHotKey(
        identifier, hotKey->key, hotKey->modifiers,
        [self](const QString&, HotKeyManager::State state) {
            // Opened from the event loop, not from within the hot-key event's delivery.
            if (state == HotKeyManager::State::down && self) {
                QMetaObject::invokeMethod(self, &TarnwickAppDelegate::showLauncher,
                                          Qt::QueuedConnection);
            }
        });
    if (!registered) {
        AppLogger::error(QStringLiteral("the quick launcher's hot key could not be registered"));
        // Shown in the settings as a script's refused hot key is.
        LauncherHotKeyStatus::shared().report(LauncherHotKeyStatus::Refusal{
            hotKey->key, hotKey->modifiers,
            PaneHotKeys::refusalReason(hotKey->key, hotKey->modifiers, identifier)});
    } else {
        // A success also clears the status, so that the refusal of a former choice does not stay
        // in the settings.
        LauncherHotKeyStatus::shared().report(std::nullopt);
    }
}
