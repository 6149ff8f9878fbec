/*
 * Exports its slots and the version property over D-Bus, so that a client's unit calls end up as
 * lines of text in one list, in the order they arrive. No unit state is kept: starting, restarting
 * or stopping a unit only adds a line and returns a fixed job path.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>

// Answers on a bus as the user's systemd manager (org.freedesktop.systemd1) does, records each
// call with its arguments ("EnableUnitFiles a.timer 0 1") and refuses to enable the units in
// `refused`.
class FakeSystemd : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")
    Q_PROPERTY(QString Version READ version)
public:
    QStringList calls;
    QStringList refused;

    QString version() const { return QStringLiteral("252"); }

    // Serves this object on `bus` under systemd's name.
    bool serveOn(QDBusConnection bus) {
        // The object goes first, so a client that sees the name appear can already call it. If
        // that fails, the name is not requested.
        return bus.registerObject(QStringLiteral("/org/freedesktop/systemd1"), this,
                                  QDBusConnection::ExportAllSlots |
                                      QDBusConnection::ExportAllProperties) &&
               bus.registerService(QStringLiteral("org.freedesktop.systemd1"));
    }

public slots:
    void Reload() { calls << QStringLiteral("Reload"); }
    bool EnableUnitFiles(const QStringList& files, bool runtime, bool force) {
        // Recorded before the refusal check, so a refused attempt shows in the list as well.
        calls << QStringLiteral("EnableUnitFiles %1 %2 %3")
                     .arg(files.join(QLatin1Char(',')))
                     .arg(runtime)
                     .arg(force);
        for (const QString& file : files) {
            if (refused.contains(file)) {
                // An error reply sent here takes the place of the normal one, so the caller does
                // not get the true returned below.
                sendErrorReply(QStringLiteral("org.freedesktop.systemd1.BadUnitSetting"),
                               QStringLiteral("Unit %1 has a bad unit file setting.").arg(file));
            }
        }
        return true;
    }
    void DisableUnitFiles(const QStringList& files, bool runtime) {
        calls << QStringLiteral("DisableUnitFiles %1 %2")
                     .arg(files.join(QLatin1Char(',')))
                     .arg(runtime);
    }
    QDBusObjectPath StartUnit(const QString& name, const QString& mode) {
        // Both texts are filled in by one call, so a "%2" inside a unit name stays as it is.
        calls << QStringLiteral("StartUnit %1 %2").arg(name, mode);
        return QDBusObjectPath("/org/freedesktop/systemd1/job/1");
    }
    QDBusObjectPath RestartUnit(const QString& name, const QString& mode) {
        calls << QStringLiteral("RestartUnit %1 %2").arg(name, mode);
        return QDBusObjectPath("/org/freedesktop/systemd1/job/2");
    }
    QDBusObjectPath StopUnit(const QString& name, const QString& mode) {
        calls << QStringLiteral("StopUnit %1 %2").arg(name, mode);
        return QDBusObjectPath("/org/freedesktop/systemd1/job/3");
    }
};
