#pragma once

#include <QDBusConnection>
#include <QString>

// One Tarnwick per user session: the instance that owns the bus name is the only one with a
// tray icon, hot-key grabs and a writer of the library file.
class SingleInstance {
public:
    SingleInstance() = delete;

    enum class Claim {
        owner, // this process now owns the name
        taken, // another process owns it
        noBus, // no session bus: nothing can be told
    };

    // Asks for the bus name without queueing and without allowing replacement, so that of two
    // starts at the same moment exactly one wins.
    static Claim claim(QDBusConnection bus);

    // Whether some process owns the bus name.
    static bool isRunning(QDBusConnection bus);

    // Asks the instance that owns the name to show its main window; the error text on failure.
    static bool showRunningInstance(const QDBusConnection& bus, QString* error = nullptr);
    // Asks it to open its quick launcher instead.
    static bool showRunningLauncher(const QDBusConnection& bus, QString* error = nullptr);

private:
    static bool callRunningInstance(const QDBusConnection& bus, const QString& method,
                                    QString* error);
};
