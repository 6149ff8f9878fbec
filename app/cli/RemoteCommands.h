#pragma once

#include "ScriptDetails.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

class TarnwickInterface;

// The commands sent to the running instance over the session bus. Every call goes to the
// unique name that owned the bus name when this object was made, so that a restart in between
// cannot mix two instances.
class RemoteCommands {
public:
    explicit RemoteCommands(QDBusConnection bus);

    // Whether an instance owned the bus name.
    bool instanceRunning() const { return !owner.isEmpty(); }

    int list(bool json = false);
    int run(const QString& idOrName, bool wait, bool json = false,
            const QStringList& arguments = {}, const QMap<QString, QString>& parameters = {});
    int stop(const QString& runId);

    // For --json and the shell completion: the instance's scripts and the ids of its runs,
    // asked with a short time limit (absent, or empty, when it does not answer).
    std::optional<QList<ScriptDetails>> scriptDetails(QDBusError* error = nullptr);
    QStringList runIds();

    // The exit code for an error answered by the instance (CommandLine's codes).
    static int exitCode(const QDBusError& error);

private:
    // Whether the instance lists the run as a start waiting for its script's running one.
    bool isQueued(const QString& runId);
    // The process of the instance's run (0: not begun, or unknown).
    pid_t processOf(const QString& runId);
    void handleSignal(TarnwickInterface& proxy, const QString& runId, int signalNumber,
                      int interrupts);

    QDBusConnection bus;
    QString owner;
};
