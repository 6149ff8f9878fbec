#pragma once

#include "SystemdManager.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The user's systemd instance (org.freedesktop.systemd1 on the session bus), asked without
// waiting: whether it answers, and the steps that make unit files take effect or go. Each
// sequence stops at the first refusal and hands its message to `done` (empty: all went well).
class SystemdUserManager : public SystemdManager {
    Q_OBJECT
public:
    explicit SystemdUserManager(QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);

    State state() const override { return stateValue; }
    // Why no user systemd can be used, for the window ("No systemd user instance answers on
    // the session bus: ...").
    QString unavailableReason() const override { return reason; }
    // Asks the instance for its version; `stateChanged` tells the answer.
    void probe() override;

    // Reload, EnableUnitFiles(timers), then StartUnit for the `started` timers and RestartUnit
    // for the `restarted` ones (whose files changed).
    void install(const QStringList& started, const QStringList& restarted, Done done) override;
    // StopUnit and DisableUnitFiles for the timers (their files already gone), then Reload.
    void uninstall(const QStringList& timers, Done done) override;

private:
    using Step = std::function<void(Done next)>;
    void call(const QString& method, const QVariantList& arguments, Done next);
    void runSteps(std::vector<Step> steps, size_t index, Done done);

    QDBusConnection bus;
    State stateValue = State::unknown;
    QString reason;
};
