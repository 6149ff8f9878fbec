/*
 * Gathers the services that the standard panes work with, leaving the updater empty when none is
 * passed in.
 */
#include "SettingsEnvironment.h"

#include "AutoLaunchService.h"
#include "ScriptsManager.h"
#include "Updater.h"
#include "UpdaterAdapter.h"

#include <QDesktopServices>

SettingsEnvironment SettingsEnvironment::standard(Updater* updater) {
    SettingsEnvironment environment;
    environment.scriptsManager = &ScriptsManager::shared();
    environment.launchAtLogin = std::make_shared<AutoLaunchService>();
    if (updater) {
        // A child of the updater: made once per updater, gone with it.
        auto* adapter = updater->findChild<UpdaterAdapter*>(QString(), Qt::FindDirectChildrenOnly);
        environment.updater = adapter ? adapter : new UpdaterAdapter(updater);
    }
    environment.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return environment;
}
