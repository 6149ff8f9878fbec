/*
 * Keeps callbacks in a map under rising keys and hands a posted notification to those whose name
 * matches. Posting copies the matching callbacks under the mutex, then calls them with it
 * released, so a callback may itself add, remove or post without deadlock.
 */
#include "NotificationCenter.h"

#include <vector>

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter& NotificationCenter::distributedCenter() {
    static NotificationCenter center;
    return center;
}

NotificationToken NotificationCenter::addObserver(const QString& name, Callback callback) {
    std::lock_guard lock(mutex);
    // Keys start at 1, so a default token (0) matches no entry, and the map's key order is the
    // registration order.
    const std::uint64_t key = nextKey++;
    entries.emplace(key, Entry{name, std::move(callback)});
    return NotificationToken{key};
}

void NotificationCenter::removeObserver(NotificationToken token) {
    std::lock_guard lock(mutex);
    entries.erase(token.value);
}

void NotificationCenter::post(const QString& name, QObject* object, const QVariantMap& userInfo) {
    // An observer added during delivery isn't in this copy, so it first hears the next post.
    std::vector<std::pair<std::uint64_t, Callback>> targets;
    {
        std::lock_guard lock(mutex);
        for (const auto& [key, entry] : entries) {
            if (entry.name.isEmpty() || entry.name == name) {
                targets.emplace_back(key, entry.callback);
            }
        }
    }
    const Notification notification{name, object, userInfo};
    for (auto& [key, callback] : targets) {
        bool stillRegistered = false;
        {
            std::lock_guard lock(mutex);
            stillRegistered = entries.count(key) != 0;
        }
        // An observer removed by an earlier callback of this post is not called.
        if (stillRegistered) {
            callback(notification);
        }
    }
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex);
    return entries.size();
}
