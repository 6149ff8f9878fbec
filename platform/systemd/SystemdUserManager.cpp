/*
 * Drives systemd's user instance over D-Bus without blocking. A probe reads the manager's Version
 * property to settle the state, while installing and uninstalling each build a list of steps that
 * runSteps() works through one at a time. Every step ends in a D-Bus call whose reply starts the
 * next one, and an error string travels along the chain, empty for success. The first error that a
 * step passes on ends the sequence.
 */
#include "SystemdUserManager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <memory>

namespace {

const QString service = QStringLiteral("org.freedesktop.systemd1");
const QString path = QStringLiteral("/org/freedesktop/systemd1");
const QString manager = QStringLiteral("org.freedesktop.systemd1.Manager");

} // namespace

SystemdUserManager::SystemdUserManager(QDBusConnection connection, QObject* parent)
    : SystemdManager(parent), bus(std::move(connection)) {}

// Without a bus connection stateChanged is emitted before this returns; otherwise it comes with
// the reply. A listener must therefore be connected before probing.
void SystemdUserManager::probe() {
    if (!bus.isConnected()) {
        stateValue = State::unavailable;
        reason = tr("There is no session bus to reach systemd's user instance.");
        emit stateChanged();
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << manager << QStringLiteral("Version");
    // A bus that would start one on demand is not asked to: a user systemd runs or it does not.
    message.setAutoStartService(false);
    // A reply that takes longer than five seconds arrives as an error and so also counts as
    // unavailable. The watcher is a child of this object, so nothing is called back once the
    // manager is destroyed.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (reply.isError()) {
                    stateValue = State::unavailable;
                    reason = tr("No systemd user instance answers on the session bus (%1), so "
                                "Tarnwick cannot leave this to a systemd timer.")
                                 .arg(reply.error().message());
                } else {
                    stateValue = State::available;
                    reason.clear();
                }
                emit stateChanged();
            });
}

// Sends one Manager method and passes its outcome to next: an empty string on success, otherwise a
// message naming the method. A timeout after 25 seconds is reported in the same way.
void SystemdUserManager::call(const QString& method, const QVariantList& arguments, Done next) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, manager, method);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 25000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [method, next = std::move(next)](QDBusPendingCallWatcher* pending) {
                pending->deleteLater();
                const QDBusMessage reply = pending->reply();
                next(
                    reply.type() == QDBusMessage::ErrorMessage
                        ? QStringLiteral("systemd refused %1: %2").arg(method, reply.errorMessage())
                        : QString());
            });
}

// Runs the step at index and continues with index + 1 from its callback. With two steps it is
// entered with 0, 1 and 2, and the last entry calls done with an empty string.
void SystemdUserManager::runSteps(std::vector<Step> steps, size_t index, Done done) {
    if (index == steps.size()) {
        done(QString());
        return;
    }
    auto shared = std::make_shared<std::vector<Step>>(std::move(steps));
    // A copy, because the callback moves the vector away, which must not destroy the function
    // still being executed.
    const Step step = (*shared)[index];
    step([this, shared, index, done](const QString& error) {
        if (!error.isEmpty()) {
            done(error);
            return;
        }
        // The list is handed on by moving it, so a step may call its next only once.
        runSteps(std::move(*shared), index + 1, done);
    });
}

// For one started timer a and one restarted timer b the order is Reload, EnableUnitFiles for both,
// StartUnit a, RestartUnit b. With both lists empty only the Reload is sent.
void SystemdUserManager::install(const QStringList& started, const QStringList& restarted,
                                 Done done) {
    std::vector<Step> steps;
    // Reload comes first so that systemd has read the new unit files before any timer is started
    // from them.
    steps.push_back([this](Done next) { call(QStringLiteral("Reload"), {}, std::move(next)); });
    const QStringList all = started + restarted;
    if (!all.isEmpty()) {
        // Files, not runtime; replace links that point elsewhere.
        steps.push_back([this, all](Done next) {
            call(QStringLiteral("EnableUnitFiles"), {all, false, true}, std::move(next));
        });
    }
    for (const QString& timer : started) {
        steps.push_back([this, timer](Done next) {
            call(QStringLiteral("StartUnit"), {timer, QStringLiteral("replace")}, std::move(next));
        });
    }
    for (const QString& timer : restarted) {
        steps.push_back([this, timer](Done next) {
            call(QStringLiteral("RestartUnit"), {timer, QStringLiteral("replace")},
                 std::move(next));
        });
    }
    runSteps(std::move(steps), 0, std::move(done));
}

void SystemdUserManager::uninstall(const QStringList& timers, Done done) {
    std::vector<Step> steps;
    for (const QString& timer : timers) {
        steps.push_back([this, timer](Done next) {
            // A timer that is not loaded any more is gone already: not a failure.
            call(QStringLiteral("StopUnit"), {timer, QStringLiteral("replace")},
                 [next](const QString& error) {
                     // The text is searched rather than compared because call() puts its own
                     // prefix before systemd's message. Other errors pass through and end the
                     // sequence before anything is disabled.
                     next(error.contains(QLatin1String("not loaded")) ? QString() : error);
                 });
        });
    }
    if (!timers.isEmpty()) {
        steps.push_back([this, timers](Done next) {
            call(QStringLiteral("DisableUnitFiles"), {timers, false}, std::move(next));
        });
    }
    // Runs even for an empty list, so done is still answered through a call to systemd.
    steps.push_back([this](Done next) { call(QStringLiteral("Reload"), {}, std::move(next)); });
    runSteps(std::move(steps), 0, std::move(done));
}
