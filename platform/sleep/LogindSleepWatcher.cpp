/*
 * Turns logind's PrepareForSleep(false) into resumed(). The constructor starts a thread that opens
 * a bus connection and subscribes the slot, then queues the outcome to the application object's
 * thread, where listeningValue is set and listening() emitted. The destructor reads the same flag
 * to decide whether to drop the connection.
 */
#include "LogindSleepWatcher.h"

#include "AppLogger.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QPointer>
#include <QThread>
#include <QUuid>

// The UUID gives each watcher its own connection: connectToBus() returns an existing connection
// when the name is already taken, and dropping it would then affect its other users.
LogindSleepWatcher::LogindSleepWatcher(QString busAddress, QObject* parent)
    : SleepWatcher(parent), connectionName(QStringLiteral("tarnwick-sleep-") +
                                           QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    QPointer<LogindSleepWatcher> self(this);
    const QString name = connectionName;
    // Connecting and adding a match for a well-known name both wait for the bus: not on the
    // caller's thread. A connection may be used from any thread; the slot runs on ours.
    QThread* thread = QThread::create([self, name, busAddress] {
        QDBusConnection connection =
            busAddress.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, name)
                                 : QDBusConnection::connectToBus(busAddress, name);
        if (!connection.isConnected()) {
            AppLogger::info(QStringLiteral("no system bus; wake triggers will not fire: ") +
                            connection.lastError().message());
            return;
        }
        const bool connected =
            self && connection.connect(QStringLiteral("org.freedesktop.login1"),
                                       QStringLiteral("/org/freedesktop/login1"),
                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                       QStringLiteral("PrepareForSleep"), self.data(),
                                       SLOT(prepareForSleep(bool)));
        // Posted to the application object, since the watcher may be gone by the time this runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, name, connected] {
                if (self && connected) {
                    self->listeningValue = true;
                    emit self->listening();
                } else if (!self) {
                    // The destructor ran while listeningValue was still false and left the
                    // connection alone, so it is dropped here.
                    QDBusConnection::disconnectFromBus(name);
                }
            },
            Qt::QueuedConnection);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

LogindSleepWatcher::~LogindSleepWatcher() {
    if (listeningValue) {
        QDBusConnection::disconnectFromBus(connectionName);
    }
}

// logind sends true before sleeping and false after waking; only the latter is passed on.
void LogindSleepWatcher::prepareForSleep(bool start) {
    if (!start) {
        emit resumed();
    }
}
