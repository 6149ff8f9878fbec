#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

// The portal double as a child process on the test's session bus; stopped when it goes.
class PortalDoubleProcess {
public:
    static constexpr const char* service = "org.freedesktop.portal.Desktop";

    explicit PortalDoubleProcess(QStringList arguments = {}) {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(TARNWICK_PORTAL_DOUBLE), arguments);
        QElapsedTimer clock;
        clock.start();
        auto* bus = QDBusConnection::sessionBus().interface();
        // Polling with blocking bus queries needs no event loop, so signals meant for the test
        // stay queued meanwhile. If the name has not appeared after 10 seconds, started stays
        // false.
        while (clock.elapsed() < 10000 && process.state() != QProcess::NotRunning) {
            if (bus->isServiceRegistered(QString::fromLatin1(service))) {
                started = true;
                break;
            }
            QThread::msleep(10);
        }
    }
    ~PortalDoubleProcess() { stop(); }
    PortalDoubleProcess(const PortalDoubleProcess&) = delete;
    PortalDoubleProcess& operator=(const PortalDoubleProcess&) = delete;

    bool isStarted() const { return started; }

    void stop() {
        // A test may stop the double early; the destructor's second call then returns here.
        if (process.state() == QProcess::NotRunning) {
            return;
        }
        process.terminate();
        process.waitForFinished(5000);
        // The name is gone once the bus has seen the process go.
        QElapsedTimer clock;
        clock.start();
        auto* bus = QDBusConnection::sessionBus().interface();
        // Without this wait a double started straight afterwards could take the old owner's name
        // for its own and report itself started too soon.
        while (clock.elapsed() < 5000 && bus->isServiceRegistered(QString::fromLatin1(service))) {
            QThread::msleep(10);
        }
    }

    // Steering calls (io.tarnwick.test.PortalDouble); they answer when the double has acted.
    QDBusMessage call(const QString& method, const QVariantList& arguments = {}) const {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QString::fromLatin1(service), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("io.tarnwick.test.PortalDouble"), method);
        message.setArguments(arguments);
        // Blocks for up to 5 seconds without running the event loop. A failure comes back as an
        // error message, not as an exception.
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
    }

    // Every call the double received, in order.
    QJsonArray calls() const {
        const QDBusMessage reply = call(QStringLiteral("Calls"));
        if (reply.arguments().isEmpty()) {
            return {};
        }
        // Text that is not a JSON array also gives an empty array, so a failed query looks like a
        // log without calls.
        return QJsonDocument::fromJson(reply.arguments().front().toString().toUtf8()).array();
    }
    // The calls with this member ("CreateSession", "BindShortcuts", "Session.Close", ...).
    QList<QJsonObject> calls(const QString& member) const {
        QList<QJsonObject> found;
        for (const auto& value : calls()) {
            if (value.toObject().value(QStringLiteral("member")).toString() == member) {
                found << value.toObject();
            }
        }
        return found;
    }

private:
    QProcess process;
    bool started = false;
};
