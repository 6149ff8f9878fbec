#pragma once

#include "NotificationCenter.h"

#include <vector>

// Keeps notification registrations alive as long as its owner: destroying it removes every
// token it holds from its centre.
class NotificationsObserver {
public:
    NotificationsObserver() : NotificationsObserver(NotificationCenter::defaultCenter()) {}
    virtual ~NotificationsObserver();
    NotificationsObserver(const NotificationsObserver&) = delete;
    NotificationsObserver& operator=(const NotificationsObserver&) = delete;

    NotificationCenter& center() const { return *centerRef; }
    void add(NotificationToken token);
    const std::vector<NotificationToken>& observers() const { return tokens; }

protected:
    explicit NotificationsObserver(NotificationCenter& center) : centerRef(&center) {}

private:
    NotificationCenter* centerRef;
    std::vector<NotificationToken> tokens;
};
