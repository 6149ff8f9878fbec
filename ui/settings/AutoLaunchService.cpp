/*
 * Passes queries and changes on to AutoLaunch, and owns a watcher for as long as it lives, built
 * on the same notification name that it gives its callers to listen for.
 */
#include "AutoLaunchService.h"

#include "AutoLaunch.h"

AutoLaunchService::AutoLaunchService()
    : entryWatcher(std::make_unique<AutostartWatcher>(AutoLaunch::desktopFilePath(),
                                                      AutoLaunch::changeNotificationName())) {}

AutoLaunchService::~AutoLaunchService() = default;

bool AutoLaunchService::isEnabled() const {
    return AutoLaunch::isEnabled();
}

void AutoLaunchService::setEnabled(bool enabled) {
    AutoLaunch::setAutoLaunch(enabled);
}

QString AutoLaunchService::changeNotificationName() const {
    return AutoLaunch::changeNotificationName();
}

QString AutoLaunchService::itemsFolder() const {
    return AutoLaunch::autostartDirectory();
}
