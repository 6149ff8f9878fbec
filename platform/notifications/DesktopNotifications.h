#pragma once

#include <QObject>
#include <QString>
#include <functional>

// One desktop notification as the application asks for it.
struct DesktopNotification {
    QString summary;
    // Plain text; a back-end escapes it where the desktop reads markup.
    QString body;
    // A freedesktop icon name, for example "dialog-error".
    QString iconName;
    // Offer a click on the notification itself (its default action).
    bool clickable = false;
};

// Shows desktop notifications and reports clicks on them. Where the desktop has no
// notification service, nothing is shown and nothing fails: `show` answers 0.
// Main thread only.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopNotifications() override;

    // Called once with the desktop's id of the notification, or 0 when none was shown; always
    // later, from the event loop.
    using Shown = std::function<void(quint32 id)>;
    virtual void show(const DesktopNotification& notification, Shown shown) = 0;

signals:
    // The user clicked the notification (its default action).
    void activated(quint32 id);
    // The notification went away (expired, dismissed or closed).
    void closed(quint32 id);
};
