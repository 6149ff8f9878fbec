/*
 * Runs a FreedesktopNotifications client against a RecordingNotificationService in the same
 * process, with the session bus between them. A typical test starts the service, builds a client,
 * shows a notification through showAndWait and compares the returned id and the recorded call. In
 * the other direction the service emits click and close signals, which a QSignalSpy observes on
 * the client. Both ends live in one thread, so every wait has to keep the event loop turning. The
 * tests that run without a service count on nobody else owning its name on the bus.
 */
#include "FreedesktopNotifications.h"
#include "RecordingNotificationService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QtTest>
#include <optional>

namespace {

// Uses the process's shared session bus connection, while the service opens its own, so calls and
// signals really cross the bus.
std::unique_ptr<FreedesktopNotifications> makeClient() {
    return std::make_unique<FreedesktopNotifications>(QDBusConnection::sessionBus(),
                                                      QStringLiteral("Tarnwick"),
                                                      QStringLiteral("io.tarnwick.Tarnwick"));
}

// Shows the notification and waits for the desktop's id (0: none shown).
std::optional<quint32> showAndWait(DesktopNotifications& client,
                                   const DesktopNotification& notification) {
    // Stays empty until the callback comes, which keeps "no answer" (nullopt) apart from the
    // answer 0, "nothing shown".
    std::optional<quint32> answer;
    client.show(notification, [&answer](quint32 id) { answer = id; });
    // qWaitFor processes events while it waits; a blocking wait would keep the service in this
    // same thread from answering.
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 10000)) {
        return std::nullopt;
    }
    return answer;
}

// The curly quotes and the line break are there on purpose: both have to cross the bus unchanged.
DesktopNotification sample() {
    DesktopNotification n;
    n.summary = QStringLiteral("\u201Cbackup\u201D failed");
    n.body = QStringLiteral("Exited with status 3\nrsync: connection refused");
    n.iconName = QStringLiteral("dialog-error");
    n.clickable = true;
    return n;
}

} // namespace

// Qt Test runs the private slots in the order declared, initTestCase first; a slot ending in _data
// supplies the rows for the slot of the same name.
class TestFreedesktopNotifications : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void notifyCarriesTheNotification();
    void bodyIsEscapedOnlyWhereMarkupIsRead_data();
    void bodyIsEscapedOnlyWhereMarkupIsRead();
    void withoutServiceNothingIsShown();
    void aServiceThatComesLaterIsUsed();
    void clicksAndClosesAreReported();
    void signalsOfAnotherSenderAreIgnored();
    void withoutBusNothingIsShown();
};

void TestFreedesktopNotifications::initTestCase() {
    // A failure here makes Qt Test skip all the other tests, so a missing bus is reported once.
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
}

void TestFreedesktopNotifications::notifyCarriesTheNotification() {
    RecordingNotificationService service;
    QVERIFY(service.start());
    auto client = makeClient();
    const auto id = showAndWait(*client, sample());
    QVERIFY(id);
    QCOMPARE(service.calls.size(), 1);
    const auto& call = service.calls.first();
    // The id handed to the callback must be the service's own, 41 for its first notification,
    // since later signals refer to it.
    QCOMPARE(*id, call.id);
    QCOMPARE(call.applicationName, QString("Tarnwick"));
    QCOMPARE(call.replacesId, 0u);
    QCOMPARE(call.icon, QString("dialog-error"));
    QCOMPARE(call.summary, sample().summary);
    QCOMPARE(call.body, sample().body);
    QCOMPARE(call.actions.value(0), QString("default"));
    // Actions travel as a flat list of key and label in turn, so one action makes two entries.
    QCOMPARE(call.actions.size(), 2);
    QCOMPARE(call.hints.value("desktop-entry").toString(), QString("io.tarnwick.Tarnwick"));
    QCOMPARE(call.hints.value("urgency").toInt(), 1);
    QCOMPARE(call.timeout, -1);

    // Not clickable: no default action is offered.
    DesktopNotification plain = sample();
    plain.clickable = false;
    // With value_or(0), a missing answer and the answer 0 both fail the check.
    QVERIFY(showAndWait(*client, plain).value_or(0) != 0);
    QCOMPARE(service.calls.size(), 2);
    QVERIFY(service.calls.last().actions.isEmpty());
    // The capabilities were asked for once.
    QCOMPARE(service.capabilityRequests, 1);
}

// The same text is sent in both rows and only the service's capabilities differ. Without
// body-markup it arrives as written; with it, <, > and & become entities while the double quotes
// stay as they are.
void TestFreedesktopNotifications::bodyIsEscapedOnlyWhereMarkupIsRead_data() {
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    const QString plain = QStringLiteral("if [ $a < 3 ] && echo \"<b>\" > out");
    QTest::newRow("plain body") << QStringList{"body", "actions"} << plain;
    QTest::newRow("markup body") << QStringList{"body", "body-markup", "actions"}
                                 << QStringLiteral(
                                        "if [ $a &lt; 3 ] &amp;&amp; echo \"&lt;b&gt;\" &gt; out");
}

void TestFreedesktopNotifications::bodyIsEscapedOnlyWhereMarkupIsRead() {
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    RecordingNotificationService service(capabilities);
    QVERIFY(service.start());
    auto client = makeClient();
    DesktopNotification n = sample();
    n.body = QStringLiteral("if [ $a < 3 ] && echo \"<b>\" > out");
    QVERIFY(showAndWait(*client, n).value_or(0) != 0);
    QCOMPARE(service.calls.size(), 1);
    QCOMPARE(service.calls.first().body, body);
}

void TestFreedesktopNotifications::withoutServiceNothingIsShown() {
    auto client = makeClient();
    QSignalSpy activated(client.get(), &DesktopNotifications::activated);
    const auto id = showAndWait(*client, sample());
    // The callback must come even when there is no service; a caller waiting for it would
    // otherwise never learn the outcome.
    QVERIFY(id.has_value());
    QCOMPARE(*id, 0u);
    QCOMPARE(activated.count(), 0);
}

void TestFreedesktopNotifications::aServiceThatComesLaterIsUsed() {
    auto client = makeClient();
    // 99 stands in for a missing answer, so that a timeout cannot pass for the expected 0.
    QCOMPARE(showAndWait(*client, sample()).value_or(99), 0u);
    RecordingNotificationService service;
    QVERIFY(service.start());
    const auto id = showAndWait(*client, sample());
    QVERIFY(id.value_or(0) != 0);
    QCOMPARE(service.calls.size(), 1);

    // And one that goes away and comes back.
    service.stop();
    QCOMPARE(showAndWait(*client, sample()).value_or(99), 0u);
    QVERIFY(service.start());
    QVERIFY(showAndWait(*client, sample()).value_or(0) != 0);
    // The same service object keeps its list across stop and start: one call before the pause and
    // one after, none from the time in between.
    QCOMPARE(service.calls.size(), 2);
}

void TestFreedesktopNotifications::clicksAndClosesAreReported() {
    RecordingNotificationService service;
    QVERIFY(service.start());
    auto client = makeClient();
    QSignalSpy activated(client.get(), &DesktopNotifications::activated);
    QSignalSpy closed(client.get(), &DesktopNotifications::closed);
    const quint32 id = showAndWait(*client, sample()).value_or(0);
    QVERIFY(id != 0);

    // A button other than the default action is not a click on the notification.
    service.click(id, QStringLiteral("snooze"));
    // Both signals come from one sender and the bus keeps their order, so once this click is
    // counted the "snooze" before it has been dealt with too. A count of 1 therefore shows that
    // "snooze" was not reported.
    service.click(id);
    QTRY_COMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().toUInt(), id);
    service.close(id);
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(closed.first().first().toUInt(), id);
    // Checked again after the close, which must not count as a click.
    QCOMPARE(activated.count(), 1);
}

void TestFreedesktopNotifications::signalsOfAnotherSenderAreIgnored() {
    RecordingNotificationService service;
    QVERIFY(service.start());
    auto client = makeClient();
    QSignalSpy activated(client.get(), &DesktopNotifications::activated);
    const quint32 id = showAndWait(*client, sample()).value_or(0);
    QVERIFY(id != 0);

    // Another program on the bus sends the same signal: it does not own the service's name.
    QDBusConnection other =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("intruder"));
    QVERIFY(other.isConnected());
    QDBusMessage forged = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    // The service's ids start at 41, so the id compared at the end tells whose signal the spy
    // caught.
    forged << quint32(7) << QStringLiteral("default");
    QVERIFY(other.send(forged));
    // A round trip to the bus on the same connection: the bus has dealt with the signal
    // before the service's own click, which therefore reaches the client after it.
    const QDBusMessage pong = other.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    QCOMPARE(pong.type(), QDBusMessage::ReplyMessage);
    service.click(id);
    QTRY_COMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().toUInt(), id);
    // Named connections stay registered in the process until they are disconnected by name.
    QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
}

void TestFreedesktopNotifications::withoutBusNothingIsShown() {
    // No connection was ever opened under this name, so Qt returns a disconnected one. The client
    // must still call back, with 0, rather than leave the caller waiting.
    FreedesktopNotifications client(QDBusConnection(QStringLiteral("not connected")),
                                    QStringLiteral("Tarnwick"), QString());
    QCOMPARE(showAndWait(client, sample()).value_or(99), 0u);
}

// No widgets are used, so the tests run without a display.
QTEST_GUILESS_MAIN(TestFreedesktopNotifications)
#include "tst_freedesktopnotifications.moc"
