/*
 * Removes the collected tokens from the centre when the object is destroyed.
 */
#include "NotificationsObserver.h"

NotificationsObserver::~NotificationsObserver() {
    for (const auto token : tokens) {
        centerRef->removeObserver(token);
    }
}

void NotificationsObserver::add(NotificationToken token) {
    tokens.push_back(token);
}
