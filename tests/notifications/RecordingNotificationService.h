#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtTest>

// A desktop notification service of our own for the tests: it takes the name
// org.freedesktop.Notifications on a bus connection of its own (the code under test uses
// another one, as a separate program would), records every Notify call and can send the
// signals the desktop sends when a notification is clicked or closed.
class RecordingNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString applicationName;
        quint32 replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        qint32 timeout = 0;
        quint32 id = 0;
    };

    explicit RecordingNotificationService(
        QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body")},
        const QString& connectionName = QStringLiteral("test-notification-service"))
        : caps(std::move(capabilities)),
          bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {}

    ~RecordingNotificationService() override { stop(); }

    // Takes the service's name on the bus; false when that fails (no bus, or another owner).
    bool start() {
        if (!bus.isConnected()) {
            return false;
        }
        if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                QDBusConnection::ExportAllSlots |
                                    QDBusConnection::ExportAllSignals)) {
            return false;
        }
        return bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    void stop() {
        if (bus.isConnected()) {
            bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
            bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        }
    }

    QList<Call> calls;
    int capabilityRequests = 0;

    // What the desktop sends when the user clicks the notification (or one of its buttons).
    void click(quint32 id, const QString& action = QStringLiteral("default")) {
        emit ActionInvoked(id, action);
    }
    void close(quint32 id, quint32 reason = 2) { emit NotificationClosed(id, reason); }

public slots:
    QStringList GetCapabilities() {
        ++capabilityRequests;
        return caps;
    }
    quint32 Notify(const QString& app_name, quint32 replaces_id, const QString& app_icon,
                   const QString& summary, const QString& body, const QStringList& actions,
                   const QVariantMap& hints, qint32 expire_timeout) {
        Call call{app_name, replaces_id, app_icon,       summary, body,
                  actions,  hints,       expire_timeout, nextId++};
        calls.append(call);
        return call.id;
    }
    void CloseNotification(quint32 id) { emit NotificationClosed(id, 3); }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("Tarnwick tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("recording-notification-service");
    }

signals:
    void ActionInvoked(quint32 id, const QString& action_key);
    void NotificationClosed(quint32 id, quint32 reason);

private:
    QStringList caps;
    QDBusConnection bus;
    quint32 nextId = 41;
};
