#pragma once

// The real GNOME Keyring for a test: gnome-keyring-daemon on the test's own session bus, with
// its keyrings under `home`, its login keyring created (or unlocked) from a test password.
#include "WaitUntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QStandardPaths>

class KeyringDaemon {
public:
    static constexpr const char* password = "test-keyring-password";
    static constexpr const char* loginCollection = "/org/freedesktop/secrets/collection/login";

    static bool installed() {
        return !QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty();
    }
    static bool onBus() {
        const auto reply = QDBusConnection::sessionBus().interface()->isServiceRegistered(
            "org.freedesktop.secrets");
        return reply.isValid() && reply.value();
    }

    // `environment` holds the test's HOME and XDG folders.
    bool start(QProcessEnvironment environment) {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("gnome-keyring-daemon", {"--foreground", "--components=secrets", "--unlock"});
        if (!process.waitForStarted()) {
            return false;
        }
        process.write(password);
        process.closeWriteChannel();
        return waitUntil([] { return onBus(); }, 15000);
    }
    ~KeyringDaemon() { stop(); }
    void stop() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished();
            }
        }
    }
    // What it wrote (its warnings name no secret; a test looks).
    QByteArray output() { return process.readAll(); }

    // Locks the login keyring, as the screen lock or a timeout would.
    static bool lock() {
        QDBusMessage call =
            QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                           "org.freedesktop.Secret.Service", "Lock");
        call << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(loginCollection)});
        return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
    }

private:
    QProcess process;
};
