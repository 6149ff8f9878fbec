#pragma once

#include "Published.h"
#include "Script.h"

#include <QList>
#include <QObject>
#include <functional>
#include <unordered_map>
#include <vector>

using ScriptList = QList<ScriptPtr>;

// Tells when anything the library file holds changes: a field of a record in the list (name,
// text, category, language, keep-log flag, link, built-in flag) or the order of the user's
// records (an addition, a removal, a move). Whoever changes a record need not remember to save.
class RecordChangeFollower : public QObject {
    Q_OBJECT
public:
    RecordChangeFollower(Published<ScriptList>& list, std::function<void()> changed);
    ~RecordChangeFollower() override;

private:
    void listChanged(const ScriptList& list);
    void follow(Script* script);

    std::function<void()> onChange;
    // The records followed, with their connections.
    std::unordered_map<Script*, QList<QMetaObject::Connection>> followed;
    // The user's records in list order, as last seen.
    std::vector<Script*> userOrder;
    bool started = false;
    Subscription subscription;
};
