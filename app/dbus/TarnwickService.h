#pragma once

#include "DBusScriptInfo.h"
#include "OutputForwarder.h"
#include "RegisteredHotKey.h"
#include "RunHistory.h"
#include "ScriptExecutorManager.h"
#include "ScriptsManager.h"
#include "Utf8StreamDecoder.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QSet>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

    // How long the end of a run can still be asked for (FollowRun, StopRun's answer). Only how
    // it ended is kept that long, never its log or anything of its process.
    static int followableAfterEndMs();
    static void setFollowableAfterEndMs(int milliseconds); // tests
    // Runs known now: those that run and those that ended within the time above.
    qsizetype trackedRuns() const { return static_cast<qsizetype>(runs.size()); }

    // Where ListScriptDetails takes the hot keys from (the application's bindings); without
    // one, no script has a hot key.
    void setHotKeysSource(std::function<std::vector<RegisteredHotKey>()> source);
    // What ShowLauncher does; without it the call does nothing.
    void setShowLauncher(std::function<void()> show) { showLauncherCallback = std::move(show); }
    // The history that records the runs: a start is answered once the run's record is in
    // place (at most `startAnswerWaitMs` later), so that every run id given out is in the
    // history whenever the program ends. Without one, starts are answered at once.
    void setRunHistory(RunHistory* history);
    static constexpr int startAnswerWaitMs = 2000;

    // The interface's methods, called by the generated adaptor within a D-Bus call.
    DBusScriptInfoList ListScripts();
    DBusDictionaryList ListScriptDetails();
    DBusDictionaryList ListRuns();
    QString RunScript(const QString& idOrName);
    QString RunScriptWithOutput(const QString& idOrName, const QStringList& arguments,
                                const QDBusUnixFileDescriptor& standardOutput,
                                const QDBusUnixFileDescriptor& standardError);
    QString RunScriptWithArguments(const QString& idOrName, const QStringList& arguments);
    QString RunScriptWithParameters(const QString& idOrName, const DBusStringMap& parameters,
                                    const QStringList& arguments);
    QString RunScriptWithParametersAndOutput(const QString& idOrName,
                                             const DBusStringMap& parameters,
                                             const QStringList& arguments,
                                             const QDBusUnixFileDescriptor& standardOutput,
                                             const QDBusUnixFileDescriptor& standardError);
    QString RunScheduledScriptWithOutput(const QString& idOrName,
                                         const QDBusUnixFileDescriptor& standardOutput,
                                         const QDBusUnixFileDescriptor& standardError);
    void StopRun(const QString& runId);
    void ForceStopRun(const QString& runId);
    void ShowMainWindow();
    void ShowLauncher();
    QString FollowRun(const QString& runId, bool& ended, int& exitCode, int& signalNumber);
    QByteArray FollowRunBytes(const QString& runId, bool& ended, int& exitCode, int& signalNumber);

signals:
    void RunStarted(const QString& runId, const QString& scriptId);
    void RunEnded(const QString& runId, const QString& scriptId, int exitCode, int signalNumber);
    // Targeted at the caller of RunScriptWithOutput; declared for the interface's description.
    void RunFinished(const QString& runId, int exitCode, int signalNumber);

private:
    struct Run {
        std::weak_ptr<RunningScript> running; // never owned here: the executor's list holds it
        QString scriptId;
        QSet<QString> followers;                   // unique bus names of the callers of FollowRun
        QSet<QString> byteFollowers;               // those of FollowRunBytes
        std::array<Utf8StreamDecoder, 2> decoders; // for the followers' RunOutput
        // The caller of RunScriptWithOutput and the writer into its descriptors, until all
        // the output is out.
        QString forwardedTo;
        std::unique_ptr<OutputForwarder> forwarder;
        // Waiting for a run of its script to end: no running script yet, the id already given.
        bool queued = false;
        bool ended = false;
        int exitCode = -1;
        int signalNumber = 0;
    };

    bool callerAllowed();
    QString start(const QString& idOrName, const QStringList& arguments = {},
                  const DBusStringMap& parameters = {}, bool scheduled = false);
    QString startWithOutput(const QString& idOrName, const DBusStringMap& parameters,
                            const QStringList& arguments,
                            const QDBusUnixFileDescriptor& standardOutput,
                            const QDBusUnixFileDescriptor& standardError, bool scheduled);
    RunningScriptPtr runToStop(const QString& runId, bool evenIfStopped);
    void runsChanged(const RunningScriptList& list);
    Run& track(const RunningScriptPtr& running, const QString& scriptId);
    void runEnded(const QString& runId);
    void queuedStartDropped(const QString& runId);
    void outputReceived(const QString& runId, OutputStream stream, const QByteArray& bytes);
    void sendOutput(const QString& runId, const QSet<QString>& followers, const QString& text);
    void sendBytes(const QString& runId, const QSet<QString>& followers, OutputStream stream,
                   const QByteArray& bytes);
    // FollowRun and FollowRunBytes: the log as text, and how the run ended.
    std::optional<QString> follow(const QString& runId, bool bytes, bool& ended, int& exitCode,
                                  int& signalNumber);
    void forwardingDrained(const QString& runId);
    void watch(const QString& name);
    void unwatchIfIdle(const QString& name);
    void followerGone(const QString& name);
    void forget(const QString& runId);
    void answerStart(const QString& runId);

    ScriptsManager& scriptsManager;
    ScriptExecutorManager& executor;
    std::function<void()> showMainWindowCallback;
    std::function<void()> showLauncherCallback;
    std::function<std::vector<RegisteredHotKey>()> hotKeysSource;
    std::map<QString, Run> runs;
    ScriptPtr startingScript; // set during RunScript's start, so that RunStarted names it exactly
    std::optional<QDBusConnection> connection;
    RunHistory* history = nullptr;
    // Starts answered once their record is in place, by run id.
    std::map<QString, std::vector<std::pair<QDBusConnection, QDBusMessage>>> unansweredStarts;
    QDBusServiceWatcher followerWatcher;
    Subscription runsSubscription;
};
