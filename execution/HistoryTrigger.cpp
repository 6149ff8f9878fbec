/*
 * Holds the current trigger in one static string that scopes replace and restore.
 */
#include "HistoryTrigger.h"

namespace {

QString& currentTrigger() {
    static QString value;
    return value;
}

} // namespace

HistoryTrigger::Scope::Scope(const QString& trigger) : previous(currentTrigger()) {
    currentTrigger() = trigger;
}

// Nested scopes must end in reverse order: "bus" inside "menu" gives back "menu".
HistoryTrigger::Scope::~Scope() {
    currentTrigger() = previous;
}

QString HistoryTrigger::current() {
    return currentTrigger();
}
