#pragma once

#include <QString>

// Starting the application when the user logs in, through the desktop's autostart folder:
// "$XDG_CONFIG_HOME/autostart/<bundle identifier>.desktop". Stateless: every call reads or
// changes that file.
class AutoLaunch {
public:
    AutoLaunch() = delete;

    // True when the entry exists and is neither hidden ("Hidden=true") nor switched off
    // ("X-GNOME-Autostart-enabled=false").
    static bool isEnabled();
    // Writes the entry (true) or removes it (false); failures are logged naming
    // "setAutoLaunch(_:)". Only the application's own entry is ever touched.
    static void setAutoLaunch(bool enabled);

    static QString autostartDirectory();
    static QString desktopFilePath();
    // The entry's text for this executable: Exec, the application's name and icon, and the keys
    // that make panels start it after the tray exists.
    static QString desktopEntry(const QString& executable);
    // The program written into Exec: the running executable unless overridden (tests).
    static QString executablePath();
    static void setExecutablePathOverride(const QString& path);

    // Posted on the distributed notification centre by whoever watches the folder.
    static QString changeNotificationName();
};
