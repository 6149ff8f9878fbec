#pragma once

#include <QString>

// What the General pane needs of launch at login: the state, its setter, and the name of the
// notification that the distributed centre carries when the state changes from outside.
class LaunchAtLoginService {
public:
    virtual ~LaunchAtLoginService() = default;

    virtual bool isEnabled() const = 0;
    // Failures are logged by the service; the pane reads the state back afterwards.
    virtual void setEnabled(bool enabled) = 0;
    // Posted on NotificationCenter::distributedCenter() when the login items change.
    virtual QString changeNotificationName() const = 0;
    // The folder that the desktop reads its login items from (shown by "Open Autostart Folder").
    virtual QString itemsFolder() const = 0;
};
