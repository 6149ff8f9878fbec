/*
 * Keeps one process-wide refusal, replaced by each report before listeners are told.
 */
#include "LauncherHotKeyStatus.h"

LauncherHotKeyStatus& LauncherHotKeyStatus::shared() {
    static LauncherHotKeyStatus status;
    return status;
}

void LauncherHotKeyStatus::report(std::optional<Refusal> refusal) {
    refusalValue = std::move(refusal);
    emit changed();
}
