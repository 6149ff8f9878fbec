#pragma once

#include "DBusScriptInfo.h"
#include "RegisteredHotKey.h"
#include "ScriptExecutorManager.h"
#include "ScriptsManager.h"
#include "Subscription.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// The running instance's object on the session bus (interface io.tarnwick.Tarnwick, see
// io.tarnwick.Tarnwick.xml): lists and starts the library's scripts with the application's own
// executor, stops runs, shows the main window and reports every run's start and end, whoever
// started it. Callers of another user are refused. Main thread only.
class TarnwickService : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    TarnwickService(ScriptsManager& scriptsManager, ScriptExecutorManager& executor,
                    std::function<void()> showMainWindow, QObject* parent = nullptr);
    ~TarnwickService() override;

    // Exports this object at TarnwickBus::objectPath(); false when the bus is not connected or
    // the path is taken. The bus name is claimed separately (SingleInstance).
    bool exportOn(const QDBusConnection& connection);
    void unexport();

    // How long a run started through RunScript can still be followed after it ended.
    static int followableAfterEndMs();
    static void setFollowableAfterEndMs(int milliseconds); // tests
    // Runs known now: those that run and those that ended within the time above.
    qsizetype trackedRuns() const { return static_cast<qsizetype>(runs.size()); }

    // Where ListScriptDetails takes the hot keys from (the application's bindings); without
    // one, no script has a hot key.
    void setHotKeysSource(std::function<std::vector<RegisteredHotKey>()> source);
    // What ShowLauncher does; without it the call does nothing.
    void setShowLauncher(std::function<void()> show) { showLauncherCallback = std::move(show); }

    // The interface's methods, called by the generated adaptor within a D-Bus call.
    DBusScriptInfoList ListScripts();
    DBusDictionaryList ListScriptDetails();
    DBusDictionaryList ListRuns();
    QString RunScript(const QString& idOrName);
    void StopRun(const QString& runId);
    void ShowMainWindow();
    void ShowLauncher();
    QString FollowRun(const QString& runId, bool& ended, int& exitCode, int& signalNumber);

signals:
    void RunStarted(const QString& runId, const QString& scriptId);
    void RunEnded(const QString& runId, const QString& scriptId, int exitCode, int signalNumber);

private:
    struct Run {
        std::weak_ptr<RunningScript> running;
        RunningScriptPtr held; // runs started here: kept for their followers after the end
        QString scriptId;
        QSet<QString> followers;       // unique bus names of the callers of FollowRun
        Subscription logsSubscription; // while followed
        qsizetype sentLength = 0;      // log length already sent to the followers
        bool ended = false;
        int exitCode = -1;
        int signalNumber = 0;
    };

    bool callerAllowed();
    void runsChanged(const RunningScriptList& list);
    Run& track(const RunningScriptPtr& running, const QString& scriptId);
    void runEnded(const QString& runId);
    void sendOutput(const QString& runId, const QString& log);
    void followerGone(const QString& name);
    void forget(const QString& runId);

    ScriptsManager& scriptsManager;
    ScriptExecutorManager& executor;
    std::function<void()> showMainWindowCallback;
    std::function<void()> showLauncherCallback;
    std::function<std::vector<RegisteredHotKey>()> hotKeysSource;
    std::map<QString, Run> runs;
    ScriptPtr startingScript; // set during RunScript's start, so that RunStarted names it exactly
    std::optional<QDBusConnection> connection;
    QDBusServiceWatcher followerWatcher;
    Subscription runsSubscription;
};
