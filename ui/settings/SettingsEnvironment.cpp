#include "SettingsEnvironment.h"

#include "AutoLaunchService.h"
#include "ScriptsManager.h"

#include <QDesktopServices>

SettingsEnvironment SettingsEnvironment::standard(UpdaterService* updater) {
    SettingsEnvironment environment;
    environment.scriptsManager = &ScriptsManager::shared();
    environment.launchAtLogin = std::make_shared<AutoLaunchService>();
    environment.updater = updater;
    environment.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return environment;
}
