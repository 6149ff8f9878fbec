#pragma once

#include "AppError.h"
#include "DesktopNotifications.h"
#include "Preferences.h"
#include "RunOutcome.h"
#include "RunningScript.h"
#include "Script.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class ScriptExecutorManager;

// Tells the user, by a desktop notification, how the runs started away from the main window
// (the status menu, a hot key) ended, and that a start failed, as the setting
// "NotifyWhenScriptsEnd" asks: on failure (the default), on every end, or never. A click on
// the notification opens the run's log while the entry is still listed, else its script.
class RunOutcomeNotifier : public QObject {
    Q_OBJECT
public:
    // How many lines of the end of the log a notification carries.
    static constexpr int shownLogLines = 5;

    // `makeNotifications` is called at the first notification, so that nothing reaches for
    // the session bus until there is something to tell; without it, or when it answers none,
    // the desktop's notification service on the session bus is used.
    using NotificationsFactory = std::function<std::unique_ptr<DesktopNotifications>()>;
    explicit RunOutcomeNotifier(ScriptExecutorManager& executor,
                                NotificationsFactory makeNotifications = {},
                                QObject* parent = nullptr);
    ~RunOutcomeNotifier() override;

    // Follows this run of `script` to its end.
    void follow(const RunningScriptPtr& running, const ScriptPtr& script);
    // `script` could not be started; `shown` is the entry that shows it in the main window, if
    // any, which a click on the notification then opens.
    void startFailed(const ScriptPtr& script, const AppError& error,
                     const RunningScriptPtr& shown = {});

    // What a click opens: the run, when the executor still lists it; otherwise its script
    // (null when the library no longer holds it either).
    std::function<void(const RunningScriptPtr& running)> openRun;
    std::function<void(const ScriptPtr& script)> openScript;
    // The setting; replaceable (tests).
    std::function<Preferences::RunEndNotifications()> setting = [] {
        return Preferences::runEndNotifications();
    };

    // Whether the setting asks for a notification of this outcome. A run that ended after the
    // user stopped it is no failure to tell: the user knows.
    static bool shouldNotify(Preferences::RunEndNotifications setting, const RunOutcome& outcome);
    // The notification of an outcome of a run of `name` that wrote `log`.
    static DesktopNotification notification(const QString& name, const RunOutcome& outcome,
                                            const QString& log);
    // The last `count` non-empty lines of a log, each cut to a readable length.
    static QString lastLines(const QString& log, int count = shownLogLines);
    // A start failure in the user's terms (StartFailure::explanation).
    static RunOutcome startFailure(const ScriptPtr& script, const AppError& error);

    // The notification back-end, made now if it was not yet.
    DesktopNotifications& notifications();

private:
    void runEnded(const std::weak_ptr<RunningScript>& run, const std::weak_ptr<Script>& script);
    void show(const DesktopNotification& notification, std::weak_ptr<RunningScript> run,
              std::weak_ptr<Script> script);
    void activated(quint32 id);

    struct Shown {
        std::weak_ptr<RunningScript> run;
        std::weak_ptr<Script> script;
    };

    ScriptExecutorManager& executorRef;
    NotificationsFactory factory;
    std::unique_ptr<DesktopNotifications> desktop;
    // The notifications still on the desktop, by their id.
    std::map<quint32, Shown> shown;
};
