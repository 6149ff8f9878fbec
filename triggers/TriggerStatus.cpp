/*
 * Keeps the shared pointer in a function-local static, ready whichever code asks first.
 */
#include "TriggerStatus.h"

namespace {

TriggerStatus*& sharedStatus() {
    static TriggerStatus* status = nullptr;
    return status;
}

} // namespace

TriggerStatus* TriggerStatus::shared() {
    return sharedStatus();
}

void TriggerStatus::setShared(TriggerStatus* status) {
    sharedStatus() = status;
}
