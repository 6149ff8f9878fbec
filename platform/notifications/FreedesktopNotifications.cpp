/*
 * Shows notifications by asynchronous D-Bus calls and turns the service's signals into activated()
 * and closed(). The first show() must learn whether the service reads markup, so it queues the
 * notification in `waiting` and asks for the capabilities; the reply empties the queue through
 * send(). Later calls go straight to send() while `capabilities` is set. A failed Notify call
 * clears it, so that the next show() asks again. The callback gets the id from the Notify reply,
 * or 0 after an error or without a bus.
 */
#include "FreedesktopNotifications.h"

#include "AppLogger.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

const char* const FreedesktopNotifications::serviceName = "org.freedesktop.Notifications";
const char* const FreedesktopNotifications::objectPath = "/org/freedesktop/Notifications";
const char* const FreedesktopNotifications::interfaceName = "org.freedesktop.Notifications";
const char* const FreedesktopNotifications::defaultActionKey = "default";

namespace {

QDBusMessage call(const char* method) {
    return QDBusMessage::createMethodCall(QLatin1String(FreedesktopNotifications::serviceName),
                                          QLatin1String(FreedesktopNotifications::objectPath),
                                          QLatin1String(FreedesktopNotifications::interfaceName),
                                          QLatin1String(method));
}

// The protocol's normal urgency: critical ones would stay on some desktops until dismissed.
constexpr uchar normalUrgency = 1;

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QString applicationName,
                                                   QString desktopEntry, QObject* parent)
    : DesktopNotifications(parent), connection(std::move(bus)),
      application(std::move(applicationName)), entry(std::move(desktopEntry)) {
    // Without a bus there are no signals to subscribe to; the object stays usable, and show()
    // answers 0.
    if (!connection.isConnected()) {
        return;
    }
    // Given the service name, the bus delivers only what its current owner sends.
    connection.connect(QLatin1String(serviceName), QLatin1String(objectPath),
                       QLatin1String(interfaceName), QStringLiteral("ActionInvoked"), this,
                       SLOT(actionInvoked(quint32, QString)));
    connection.connect(QLatin1String(serviceName), QLatin1String(objectPath),
                       QLatin1String(interfaceName), QStringLiteral("NotificationClosed"), this,
                       SLOT(notificationClosed(quint32, quint32)));
}

FreedesktopNotifications::~FreedesktopNotifications() {
    if (connection.isConnected()) {
        connection.disconnect(QLatin1String(serviceName), QLatin1String(objectPath),
                              QLatin1String(interfaceName), QStringLiteral("ActionInvoked"), this,
                              SLOT(actionInvoked(quint32, QString)));
        connection.disconnect(QLatin1String(serviceName), QLatin1String(objectPath),
                              QLatin1String(interfaceName), QStringLiteral("NotificationClosed"),
                              this, SLOT(notificationClosed(quint32, quint32)));
    }
}

QString FreedesktopNotifications::escapeMarkup(const QString& text) {
    // Only the three characters that markup gives a meaning to: not every desktop decodes
    // other entities.
    QString escaped;
    escaped.reserve(text.size());
    // Each character of the input is looked at once, so the ampersand of an entity just written is
    // not escaped again: "a<b & c" becomes "a&lt;b &amp; c".
    for (const QChar c : text) {
        if (c == QLatin1Char('&')) {
            escaped += QLatin1String("&amp;");
        } else if (c == QLatin1Char('<')) {
            escaped += QLatin1String("&lt;");
        } else if (c == QLatin1Char('>')) {
            escaped += QLatin1String("&gt;");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

void FreedesktopNotifications::show(const DesktopNotification& notification, Shown shown) {
    if (!connection.isConnected()) {
        answerLater(std::move(shown), 0);
        return;
    }
    // The capabilities decide how the body is written, so nothing is sent before they are known.
    if (capabilities) {
        send(notification, std::move(shown));
        return;
    }
    waiting.emplace_back(notification, std::move(shown));
    askCapabilities();
}

void FreedesktopNotifications::askCapabilities() {
    // One question is enough for all that waits: a show() during the call only adds to `waiting`.
    if (askingCapabilities) {
        return;
    }
    askingCapabilities = true;
    // The first call also starts a service that the bus can activate.
    auto* watcher =
        new QDBusPendingCallWatcher(connection.asyncCall(call("GetCapabilities")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // Cleared before the callbacks below run, since one of them may call show() again,
                // which must be able to ask anew after an error.
                askingCapabilities = false;
                QDBusPendingReply<QStringList> reply = *finished;
                std::deque<std::pair<DesktopNotification, Shown>> pending;
                // The queue is emptied before the loops, so that a callback that calls show() adds
                // to `waiting` and not to the list being walked.
                pending.swap(waiting);
                if (reply.isError()) {
                    // No service: nothing is shown, and the next notification asks again.
                    AppLogger::debug(QStringLiteral("no desktop notification service: ") +
                                     reply.error().message());
                    for (auto& [notification, shown] : pending) {
                        if (shown) {
                            shown(0);
                        }
                    }
                    return;
                }
                // Set before the loop, because send() reads it to decide about escaping.
                capabilities = reply.value();
                for (auto& [notification, shown] : pending) {
                    send(notification, std::move(shown));
                }
            });
}

void FreedesktopNotifications::send(const DesktopNotification& notification, Shown shown) {
    const bool markup = capabilities && capabilities->contains(QStringLiteral("body-markup"));
    QStringList actions;
    if (notification.clickable) {
        // A key and its label; most desktops show the default action as a click on the body.
        actions << QLatin1String(defaultActionKey) << tr("Show log");
    }
    QVariantMap hints;
    // The urgency has to travel as a single byte, hence the uchar constant; a plain int would be
    // sent as another D-Bus type.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(normalUrgency));
    if (!entry.isEmpty()) {
        hints.insert(QStringLiteral("desktop-entry"), entry);
    }
    QDBusMessage message = call("Notify");
    // The order and the exact integer types make up the signature of Notify. The 0 asks for a new
    // notification instead of replacing one, and the -1 leaves the time on screen to the service.
    message << application << quint32(0) << notification.iconName << notification.summary
            << (markup ? escapeMarkup(notification.body) : notification.body) << actions << hints
            << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, shown = std::move(shown)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                QDBusPendingReply<quint32> reply = *finished;
                // Stays 0 when the call fails, which tells the callback that nothing was shown.
                quint32 id = 0;
                if (reply.isError()) {
                    AppLogger::debug(QStringLiteral("desktop notification not shown: ") +
                                     reply.error().message());
                    // The service may have gone; its successor is asked afresh.
                    capabilities.reset();
                } else {
                    id = reply.value();
                }
                if (shown) {
                    shown(id);
                }
            });
}

void FreedesktopNotifications::answerLater(Shown shown, quint32 id) {
    if (!shown) {
        return;
    }
    // A timer of 0 ms runs the callback from the event loop, never inside show(), as the interface
    // promises. With `this` as context, the callback is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [shown = std::move(shown), id] { shown(id); });
}

void FreedesktopNotifications::actionInvoked(quint32 id, const QString& actionKey) {
    // Other action keys are ignored. The id is passed on without a comparison with the ids sent
    // from here, so the receiver has to match it with the one its callback got.
    if (actionKey == QLatin1String(defaultActionKey)) {
        emit activated(id);
    }
}

void FreedesktopNotifications::notificationClosed(quint32 id, quint32 reason) {
    (void)reason;
    // The signal carries the id alone, so expired, dismissed and closed notifications look the
    // same to the receiver.
    emit closed(id);
}
