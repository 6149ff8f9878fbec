/*
 * Seven signals of each listed record and the order of the list are brought together into one
 * callback. Every published list goes through listChanged, which connects new records with
 * follow(), disconnects those that went and compares the order of the records that are not built
 * in with the order stored last.
 */
#include "RecordChangeFollower.h"

#include <unordered_set>

RecordChangeFollower::RecordChangeFollower(Published<ScriptList>& list,
                                           std::function<void()> changed)
    : onChange(std::move(changed)) {
    // The first call, with the list as it is now, only starts following it.
    subscription = list.subscribe([this](const ScriptList& records) { listChanged(records); });
    // Until this is set, a list that is not empty differs from the empty `userOrder` and would be
    // reported as a change.
    started = true;
}

RecordChangeFollower::~RecordChangeFollower() {
    subscription.cancel();
    for (const auto& [script, connections] : followed) {
        for (const auto& connection : connections) {
            disconnect(connection);
        }
    }
}

void RecordChangeFollower::follow(Script* script) {
    const auto changed = [this] { onChange(); };
    QList<QMetaObject::Connection>& connections = followed[script];
    // Old connections go first, so that following an address again cannot report one change twice.
    for (const auto& connection : std::as_const(connections)) {
        disconnect(connection);
    }
    connections = {
        connect(script, &Script::nameChanged, this, changed),
        connect(script, &Script::contentChanged, this, changed),
        connect(script, &Script::categoryChanged, this, changed),
        connect(script, &Script::languageChanged, this, changed),
        connect(script, &Script::keepLogChanged, this, changed),
        connect(script, &Script::bookmarkChanged, this, changed),
        connect(script, &Script::builtInChanged, this, changed),
    };
}

void RecordChangeFollower::listChanged(const ScriptList& list) {
    std::unordered_set<Script*> present;
    present.reserve(static_cast<std::size_t>(list.size()));
    std::vector<Script*> order;
    order.reserve(static_cast<std::size_t>(list.size()));
    for (const auto& script : list) {
        Script* record = script.get();
        present.insert(record);
        // Built-in records are followed for their fields, but adding or moving one is not a change
        // of order.
        if (!record->builtIn()) {
            order.push_back(record);
        }
        const auto found = followed.find(record);
        // A connection that no longer holds belongs to a record that went and whose address a
        // new one took.
        if (found == followed.end() || found->second.isEmpty() || !found->second.first()) {
            follow(record);
        }
    }
    // The stored addresses are only compared, not dereferenced, as the records may be gone.
    for (auto it = followed.begin(); it != followed.end();) {
        if (present.count(it->first) == 0) {
            for (const auto& connection : std::as_const(it->second)) {
                disconnect(connection);
            }
            it = followed.erase(it);
        } else {
            ++it;
        }
    }
    const bool reordered = order != userOrder;
    // Stored before the callback, so a list published from within it is compared with the new
    // order.
    userOrder = std::move(order);
    if (started && reordered) {
        onChange();
    }
}
