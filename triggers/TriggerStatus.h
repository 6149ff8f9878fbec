#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// What the windows show of the scripts' triggers beyond their options: when each fires next,
// whether systemd can run them while Tarnwick is closed, what went wrong with that. The
// application provides it; windows made without one compute the next times themselves.
class TriggerStatus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // None until the application sets one; the caller keeps ownership.
    static TriggerStatus* shared();
    static void setShared(TriggerStatus* status);

    virtual bool hasTriggers(const QString& scriptId) const = 0;
    // Invalid: not a timed trigger, or it will not fire (paused, unusable).
    virtual QDateTime nextTime(const QString& scriptId, size_t index) const = 0;
    // Whether "also when Tarnwick is not running" can be offered, and why not.
    virtual bool outsideAvailable(QString* reason) const = 0;
    // Why the units of this script's triggers are not in place, empty when they are (or none).
    virtual QString outsideProblem(const QString& scriptId) const = 0;
    virtual bool isPaused() const = 0;

signals:
    // Anything above may have changed.
    void changed();
};
