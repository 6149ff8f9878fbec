#pragma once

#include "AutostartWatcher.h"
#include "LaunchAtLoginService.h"

#include <memory>

// Launch at login through the desktop's autostart folder (AutoLaunch), with a watch on the entry
// that reports outside changes on the distributed notification centre.
class AutoLaunchService : public LaunchAtLoginService {
public:
    AutoLaunchService();
    ~AutoLaunchService() override;

    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    QString changeNotificationName() const override;
    QString itemsFolder() const override;

    const AutostartWatcher& watcher() const { return *entryWatcher; }

private:
    std::unique_ptr<AutostartWatcher> entryWatcher;
};
