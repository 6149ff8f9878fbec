#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// The user's systemd instance as the triggers' units need it: whether it answers, and the steps
// that make unit files take effect or go. Never waited for: each sequence stops at the first
// refusal and hands its message to `done` (empty: all went well). platform/systemd talks to the
// real one on the session bus.
class SystemdManager : public QObject {
    Q_OBJECT
public:
    enum class State { unknown, available, unavailable };
    using Done = std::function<void(const QString& error)>;

    using QObject::QObject;

    virtual State state() const = 0;
    // Why no user systemd can be used, for the window.
    virtual QString unavailableReason() const = 0;
    // Asks whether it answers; `stateChanged` tells the answer.
    virtual void probe() = 0;
    // Reload, enable the timers, start the `started` ones and restart the `restarted` ones
    // (whose files changed).
    virtual void install(const QStringList& started, const QStringList& restarted, Done done) = 0;
    // Stop and disable the timers (their files already gone), then reload.
    virtual void uninstall(const QStringList& timers, Done done) = 0;

signals:
    void stateChanged();
};
