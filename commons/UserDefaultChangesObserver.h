#pragma once

#include <QMetaObject>
#include <QString>
#include <functional>

// Calls its handler whenever the standard store reports a change of one key, whoever made it
// (this process, a bound control, or another process writing the settings file). The handler
// reads the current value itself. Destroying the observer ends the callbacks.
class UserDefaultChangesObserver {
public:
    using Handler = std::function<void(UserDefaultChangesObserver& observer)>;

    UserDefaultChangesObserver(const QString& key, Handler handler);
    ~UserDefaultChangesObserver();
    UserDefaultChangesObserver(const UserDefaultChangesObserver&) = delete;
    UserDefaultChangesObserver& operator=(const UserDefaultChangesObserver&) = delete;

    const QString& key() const { return keyValue; }

private:
    const QString keyValue;
    Handler handler;
    QMetaObject::Connection connection;
};
