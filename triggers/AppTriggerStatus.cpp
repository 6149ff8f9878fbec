/*
 * Answers each question of TriggerStatus by passing it on to the object that knows: the options
 * store for triggers, the scheduler for times and the pause, the units for systemd. Nothing is
 * cached here, so a listener told by `changed` asks again and gets the present state. The three
 * objects are held by reference and must outlive this one.
 */
#include "AppTriggerStatus.h"

#include "ScriptOptionsStore.h"
#include "TriggerScheduler.h"
#include "TriggerUnits.h"

AppTriggerStatus::AppTriggerStatus(ScriptOptionsStore& options, TriggerScheduler& triggers,
                                   TriggerUnits& triggerUnits, QObject* parent)
    : TriggerStatus(parent), optionsStore(options), scheduler(triggers), units(triggerUnits) {
    // After the scheduler's own subscription, so that its times are new when this tells.
    optionsSubscription = optionsStore.revision.subscribe([this](quint64) {
        QMetaObject::invokeMethod(this, &TriggerStatus::changed, Qt::QueuedConnection);
    });
    connect(&units, &TriggerUnits::changed, this, &TriggerStatus::changed);
    connect(&scheduler, &TriggerScheduler::fired, this, &TriggerStatus::changed);
    connect(&scheduler, &TriggerScheduler::pausedChanged, this, &TriggerStatus::changed);
    minute.setInterval(60000);
    connect(&minute, &QTimer::timeout, this, &TriggerStatus::changed);
    minute.start();
}

AppTriggerStatus::~AppTriggerStatus() {
    // Clears the shared status only while it is still this object, so that another one set since
    // stays.
    if (shared() == this) {
        setShared(nullptr);
    }
}

bool AppTriggerStatus::hasTriggers(const QString& scriptId) const {
    return !optionsStore.options(scriptId).triggers.empty();
}

QDateTime AppTriggerStatus::nextTime(const QString& scriptId, size_t index) const {
    // While paused no time is given, whatever the scheduler holds: the QDateTime is then invalid.
    return scheduler.isPaused() ? QDateTime() : scheduler.nextTime(scriptId, index);
}

bool AppTriggerStatus::outsideAvailable(QString* reason) const {
    if (reason) {
        *reason = units.unavailableReason();
    }
    return units.isAvailable();
}

QString AppTriggerStatus::outsideProblem(const QString& scriptId) const {
    return units.problem(scriptId);
}

bool AppTriggerStatus::isPaused() const {
    return scheduler.isPaused();
}
