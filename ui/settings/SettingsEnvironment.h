#pragma once

#include "LaunchAtLoginService.h"
#include "UpdaterService.h"

#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class ScriptsManager;

// What the standard panes work with. The application fills it once, before the first opening
// of the settings.
struct SettingsEnvironment {
    // The store that the Scripts pane adds the built-in scripts to (the shared one by default).
    ScriptsManager* scriptsManager = nullptr;
    // Launch at login; none disables the General pane's check box.
    std::shared_ptr<LaunchAtLoginService> launchAtLogin;
    // The updater; none (updates not configured) disables the Update pane's controls.
    QPointer<UpdaterService> updater;
    // Opens a location in the desktop's handler (QDesktopServices::openUrl by default).
    std::function<bool(const QUrl&)> openUrl;

    // The application's environment: the shared store, launch at login through the autostart
    // folder, and `updater` (none when updates are not configured).
    static SettingsEnvironment standard(UpdaterService* updater);
};
