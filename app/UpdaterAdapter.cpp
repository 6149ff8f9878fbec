/*
 * Passes the calls of the Update pane on to the updater and relays its stateChanged signal. Once
 * the updater is gone, or when none was given, setters and checks do nothing and the getters
 * answer false or no date.
 */
#include "UpdaterAdapter.h"

#include "Updater.h"

UpdaterAdapter::UpdaterAdapter(Updater* updater) : UpdaterService(updater), target(updater) {
    if (updater) {
        connect(updater, &Updater::stateChanged, this, &UpdaterService::stateChanged);
    }
}

UpdaterAdapter* UpdaterAdapter::of(Updater* updater) {
    if (!updater) {
        return nullptr;
    }
    // A child of the updater: made once per updater, gone with it.
    auto* adapter = updater->findChild<UpdaterAdapter*>(QString(), Qt::FindDirectChildrenOnly);
    // The constructor makes the new adapter a child of the updater, so the next call finds it
    // above.
    return adapter ? adapter : new UpdaterAdapter(updater);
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
