#pragma once

#include "RunOrigin.h"
#include "ScriptsManager.h"
#include "StartRequest.h"
#include "Subscription.h"
#include "Trigger.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimeZone>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class PathTriggerWatch;
class ScriptOptionsStore;
class ScriptsManager;
class SleepWatcher;

// Fires the scripts' triggers while Tarnwick runs: the timed ones from the wall clock (one timer
// to the next due time, woken at least each `recheckMs` so that a change of the clock is
// noticed), the login ones once per start, the wake ones when the sleep watcher tells, the path
// ones from a watch each. A time found missed by more than `graceSeconds` (a suspend, the clock
// put forward) runs once only when the trigger catches up. Timed triggers that a systemd timer
// runs (`handledOutside`) are left to it: the timer's command line reaches this instance anyway.
class TriggerScheduler : public QObject {
    Q_OBJECT
public:
    // Gets each start a trigger asks for (its script, its origin, a path trigger's path).
    using Starter = std::function<void(const StartRequest& request)>;

    TriggerScheduler(ScriptsManager& scripts, ScriptOptionsStore& options, Starter start,
                     QObject* parent = nullptr);
    ~TriggerScheduler() override;

    // The wall clock and its zone (replaceable for tests).
    // In UTC: a local time inside the hour that a fall-back change repeats is ambiguous.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    QTimeZone zone = QTimeZone::systemTimeZone();
    int recheckMs = 60000;
    int graceSeconds = 90;
    int pathDebounceMs = 1000;
    int pathLongestGatherMs = 10000;
    // Whether a systemd timer runs this timed trigger (none: every one is fired here).
    std::function<bool(const QString& scriptId, const Trigger& trigger)> handledOutside;

    // Reads the triggers and begins; fires the login triggers the first time.
    void start();
    void setSleepWatcher(SleepWatcher* watcher);
    // While paused nothing fires; times passed meanwhile are not caught up.
    void setPaused(bool paused);
    bool isPaused() const { return paused; }

    // The next time each timed trigger of the script fires here, by its index (invalid: never).
    QDateTime nextTime(const QString& scriptId, size_t index) const;
    // Runs the timed triggers that are due now (also done by the timer).
    void check();
    // The computer woke up: wake triggers fire, missed times are looked at.
    void wake();

signals:
    // A trigger started (or tried to start) its script.
    void fired(const QString& scriptId, RunOrigin trigger);
    void pausedChanged();

private:
    struct Entry {
        QString scriptId;
        size_t index = 0;
        Trigger trigger;
        QDateTime due;
        QDate ranFor; // daily: the local day whose time ran last
    };
    // The entry's next time after `now`; a daily one never again for a day it ran for.
    QDateTime nextAfter(const Entry& entry, const QDateTime& now) const;
    void reload();
    void arm();
    void fire(const QString& scriptId, RunOrigin trigger, const QString& path = {});
    bool sameTriggers(const ScriptList& scripts) const;

    ScriptsManager& scriptsManager;
    ScriptOptionsStore& optionsStore;
    Starter startScript;
    std::vector<Entry> timed;
    std::map<QString, std::vector<std::unique_ptr<PathTriggerWatch>>> pathWatches;
    std::map<QString, std::vector<Trigger>> loaded;
    QTimer timer;
    QDateTime lastCheck;
    QElapsedTimer sinceLastCheck;
    bool started = false;
    bool paused = false;
    Subscription scriptsSubscription;
    Subscription optionsSubscription;
};
