#pragma once

#include "DesktopNotifications.h"

#include <QDBusConnection>
#include <QStringList>
#include <deque>
#include <optional>
#include <utility>

// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus). Calls are asynchronous, so that a slow
// or absent service never holds up the window; the service's capabilities are asked for once
// it has answered, to know whether it reads markup in the body.
class FreedesktopNotifications : public DesktopNotifications {
    Q_OBJECT
public:
    static const char* const serviceName;   // "org.freedesktop.Notifications"
    static const char* const objectPath;    // "/org/freedesktop/Notifications"
    static const char* const interfaceName; // "org.freedesktop.Notifications"
    // The key of the action that a click on the notification itself invokes.
    static const char* const defaultActionKey; // "default"

    // `applicationName` is shown by the desktop as the sender; `desktopEntry` names the
    // application's desktop file (without ".desktop"), which lets the desktop group them.
    FreedesktopNotifications(QDBusConnection bus, QString applicationName, QString desktopEntry,
                             QObject* parent = nullptr);
    ~FreedesktopNotifications() override;

    void show(const DesktopNotification& notification, Shown shown) override;

    // The text escaped for a body that the desktop reads as markup.
    static QString escapeMarkup(const QString& text);

private slots:
    void actionInvoked(quint32 id, const QString& actionKey);
    void notificationClosed(quint32 id, quint32 reason);

private:
    void askCapabilities();
    void send(const DesktopNotification& notification, Shown shown);
    void answerLater(Shown shown, quint32 id);

    QDBusConnection connection;
    const QString application;
    const QString entry;
    // Known once the service has answered; asked again after a failed call, since a service
    // may start later.
    std::optional<QStringList> capabilities;
    bool askingCapabilities = false;
    // What waits for the capabilities.
    std::deque<std::pair<DesktopNotification, Shown>> waiting;
};
