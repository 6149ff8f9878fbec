#pragma once

#include "Subscription.h"
#include "TriggerStatus.h"

#include <QTimer>

class ScriptOptionsStore;
class TriggerScheduler;
class TriggerUnits;

// The trigger status of the running application: the scheduler's next times, the systemd
// units' state, the scripts' options. Tells a change when any of them changes, and each minute
// (the "today"/"tomorrow" of the next times moves on).
class AppTriggerStatus : public TriggerStatus {
    Q_OBJECT
public:
    AppTriggerStatus(ScriptOptionsStore& options, TriggerScheduler& scheduler, TriggerUnits& units,
                     QObject* parent = nullptr);
    ~AppTriggerStatus() override;

    bool hasTriggers(const QString& scriptId) const override;
    QDateTime nextTime(const QString& scriptId, size_t index) const override;
    bool outsideAvailable(QString* reason) const override;
    QString outsideProblem(const QString& scriptId) const override;
    bool isPaused() const override;

private:
    ScriptOptionsStore& optionsStore;
    TriggerScheduler& scheduler;
    TriggerUnits& units;
    Subscription optionsSubscription;
    QTimer minute;
};
