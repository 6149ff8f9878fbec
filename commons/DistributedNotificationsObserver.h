#pragma once

#include "NotificationsObserver.h"

// The same holder for the distributed centre (events from outside the process).
class DistributedNotificationsObserver : public NotificationsObserver {
public:
    DistributedNotificationsObserver()
        : NotificationsObserver(NotificationCenter::distributedCenter()) {}
};
