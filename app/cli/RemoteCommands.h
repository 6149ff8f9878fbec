#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QString>

class TarnwickInterface;

// The commands sent to the running instance over the session bus. Every call goes to the
// unique name that owned the bus name when this object was made, so that a restart in between
// cannot mix two instances.
class RemoteCommands {
public:
    explicit RemoteCommands(QDBusConnection bus);

    // Whether an instance owned the bus name.
    bool instanceRunning() const { return !owner.isEmpty(); }

    int list();
    int run(const QString& idOrName, bool wait);
    int stop(const QString& runId);

    // The exit code for an error answered by the instance (CommandLine's codes).
    static int exitCode(const QDBusError& error);

private:
    void handleSignal(TarnwickInterface& proxy, const QString& runId, int signalNumber,
                      int interrupts);

    QDBusConnection bus;
    QString owner;
};
