/*
 * Settles which process owns the bus name and sends short requests to the owner. claim() takes the
 * name or reports why not; the other methods only ask the bus or the owner and never take it. All
 * of them work with blocking calls, so the calling thread waits for each reply.
 */
#include "SingleInstance.h"

#include "AppLogger.h"
#include "TarnwickBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

SingleInstance::Claim SingleInstance::claim(QDBusConnection bus) {
    if (!bus.isConnected() || !bus.interface()) {
        return Claim::noBus;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(TarnwickBus::serviceName(),
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    // An invalid reply means that the bus refused or failed the request, not that another process
    // has the name, hence noBus and not taken.
    if (!reply.isValid()) {
        AppLogger::error(QStringLiteral("the bus name ") + TarnwickBus::serviceName() +
                         QStringLiteral(" cannot be claimed: ") + reply.error().message());
        return Claim::noBus;
    }
    return reply.value() == QDBusConnectionInterface::ServiceRegistered ? Claim::owner
                                                                        : Claim::taken;
}

bool SingleInstance::isRunning(QDBusConnection bus) {
    if (!bus.isConnected() || !bus.interface()) {
        return false;
    }
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(TarnwickBus::serviceName());
    // A failed query counts as not running.
    return reply.isValid() && reply.value();
}

bool SingleInstance::showRunningInstance(const QDBusConnection& bus, QString* error) {
    return callRunningInstance(bus, QStringLiteral("ShowMainWindow"), error);
}

bool SingleInstance::showRunningLauncher(const QDBusConnection& bus, QString* error) {
    return callRunningInstance(bus, QStringLiteral("ShowLauncher"), error);
}

// `method` must take no arguments, as none are added to the call. The return value says only that
// the owner answered without an error; what it replies is not read.
bool SingleInstance::callRunningInstance(const QDBusConnection& bus, const QString& method,
                                         QString* error) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(TarnwickBus::serviceName(), TarnwickBus::objectPath(),
                                       TarnwickBus::interfaceName(), method);
    // No activation: a name without owner means there is nothing to show.
    call.setAutoStartService(false);
    // Waits at most 10 seconds (10000 ms); a timeout comes back as an error message and so takes
    // the failure path below.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (error) {
            *error = reply.errorMessage();
        }
        return false;
    }
    return true;
}
