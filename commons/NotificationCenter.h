#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

struct Notification {
    QString name;
    QPointer<QObject> object;
    QVariantMap userInfo;
};

struct NotificationToken {
    std::uint64_t value = 0;
    bool isValid() const { return value != 0; }
};

// A notification centre: callbacks registered for a name are called synchronously, on the
// posting thread, in registration order. The default centre is process-local; the distributed
// centre carries notifications that platform back-ends raise for events from outside the process
// (keyboard layout changes, login-item changes).
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();
    static NotificationCenter& distributedCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // An empty name observes every notification.
    [[nodiscard]] NotificationToken addObserver(const QString& name, Callback callback);
    void removeObserver(NotificationToken token);
    void post(const QString& name, QObject* object = nullptr, const QVariantMap& userInfo = {});

    std::size_t observerCount() const;

private:
    struct Entry {
        QString name;
        Callback callback;
    };
    mutable std::mutex mutex;
    std::map<std::uint64_t, Entry> entries;
    std::uint64_t nextKey = 1;
};
