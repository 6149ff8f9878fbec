/*
 * Forwards the update pane's calls to the real updater and passes its change signal on, answering
 * false or no date once the updater is gone.
 */
#include "UpdaterAdapter.h"

#include "Updater.h"

UpdaterAdapter::UpdaterAdapter(Updater* updater) : UpdaterService(updater), target(updater) {
    // A null updater is accepted: nothing is connected, and the forwarding calls do nothing.
    if (updater) {
        connect(updater, &Updater::stateChanged, this, &UpdaterService::stateChanged);
    }
}

bool UpdaterAdapter::automaticallyChecksForUpdates() const {
    return target && target->automaticallyChecksForUpdates();
}

void UpdaterAdapter::setAutomaticallyChecksForUpdates(bool enabled) {
    if (target) {
        target->setAutomaticallyChecksForUpdates(enabled);
    }
}

void UpdaterAdapter::checkForUpdates() {
    if (target) {
        target->checkForUpdates();
    }
}

std::optional<QDateTime> UpdaterAdapter::lastUpdateCheckDate() const {
    return target ? target->lastUpdateCheckDate() : std::nullopt;
}
