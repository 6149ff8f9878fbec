/*
 * Keeps one process-wide trigger text that a Scope replaces while it lives and puts back when
 * destroyed.
 */
#include "RunTrigger.h"

namespace {

QString& currentTrigger() {
    static QString value;
    return value;
}

} // namespace

RunTrigger::Scope::Scope(const QString& trigger) : previous(currentTrigger()) {
    currentTrigger() = trigger;
}

RunTrigger::Scope::~Scope() {
    currentTrigger() = previous;
}

QString RunTrigger::current() {
    return currentTrigger();
}
