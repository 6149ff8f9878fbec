/*
 * Tests hot keys that go through the desktop portal, from the spelling of a trigger to a press
 * that starts a script. The table-driven tests compare single functions: trigger text, choice of
 * facility, Wayland detection, quoting of a command. The others mostly start a portal double on
 * the session bus, put a portal back-end into HotKeyManager, register hot keys and wait for
 * shortcutsBound; then they read the calls that the double recorded or have it send signals. The
 * back-end is state of the whole process, so it is taken out after each test.
 */
#include "AppHotKeyManager.h"
#include "CapturingLogger.h"
#include "GlobalHotKeysAvailability.h"
#include "HotKeyManager.h"
#include "HotKeyPlatform.h"
#include "HotKeyStartup.h"
#include "KeyboardLayout.h"
#include "ModifierFlags.h"
#include "PortalDoubleProcess.h"
#include "PortalHotKeyBackend.h"
#include "PortalTrigger.h"
#include "Script.h"
#include "ScriptsManager.h"
#include "UnavailableHotKeyBackend.h"
#include "UserDefaults.h"
#include "VirtualKeyCodes.h"
#include "XkbRulesKeymapBackend.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <xkbcommon/xkbcommon.h>

namespace {

using Mask = std::uint32_t;
// Two kinds of modifier value are in use and must not be mixed: these 32-bit masks go to
// PortalTrigger, while the 64-bit flags below go to HotKeyManager and AppHotKeyManager.
constexpr Mask cmd = ModifierFlags::cmdKey;
constexpr Mask shift = ModifierFlags::shiftKey;
constexpr Mask option = ModifierFlags::optionKey;
constexpr Mask control = ModifierFlags::controlKey;
constexpr std::uint64_t commandShift = ModifierFlags::command | ModifierFlags::shift;
constexpr std::uint64_t controlOption = ModifierFlags::control | ModifierFlags::option;

// A missing list or an index past its end gives an empty object, so a wrong call shows as a failed
// comparison and not as a crash.
QJsonObject shortcutOf(const QJsonObject& bind, int index) {
    return bind.value(QStringLiteral("shortcuts")).toArray().at(index).toObject();
}

// One call of a hot key's handler. The tests append these in the order of arrival, so a list of
// them shows the sequence of downs and ups.
struct Press {
    QString identifier;
    HotKeyManager::State state;
};

} // namespace

// The scripts, the keyboard layout and the redirected directories are set up once for all tests;
// the bindings file and the back-end are renewed around each test, and each portal double lives
// only as long as its block.
class TestPortalHotKeys : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    // The directory that holds the bindings file, without a slash at its end.
    QString dataDirectory;
    // Both scripts are in the shared library for the whole run, so their ids lead to names, which
    // the desktop gets as descriptions. One name has a space, the other an apostrophe as well.
    ScriptPtr backup;
    ScriptPtr notify;

    // A bound set of hot keys: waits for the backend's answer.
    static bool waitForBind(QSignalSpy& spy, bool accepted = true) {
        // The answer may have come before this call, and wait() returns only for a new emission,
        // so the spy's list is looked at first.
        if (spy.isEmpty() && !spy.wait(5000)) {
            return false;
        }
        // Taking the entry out lets the next call wait for the next answer. A time-out gives false
        // above even when a refusal is expected, so silence never passes for a refusal.
        return spy.takeFirst().at(0).toBool() == accepted;
    }

private slots:
    void initTestCase() {
        QVERIFY(home.isValid());
        // The directories are redirected before the defaults are reset and before filePath() is
        // asked, so that the tests work on the temporary directory and not on the user's own
        // settings.
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        UserDefaults::resetStandard();
        // A named US layout keeps the keys found for "k", "j", "n" and "5" the same on every
        // machine.
        KeyboardLayout::setSharedBackend(std::make_shared<XkbRulesKeymapBackend>(
            XkbRulesKeymapBackend::Names{"evdev", "pc105", "us", "", ""}));
        QVERIFY(!KeyboardLayout::shared().keyCodesMapping().empty());
        dataDirectory = *AppHotKeyManager::filePath();
        // Cuts off the file name and the slash before it: for "HotKeys.json" that is 12 + 1 = 13
        // characters.
        dataDirectory.chop(int(qstrlen(AppHotKeyManager::fileName)) + 1);
        QVERIFY(QDir().mkpath(dataDirectory));
        backup =
            Script::create(QStringLiteral("Backup home"), QStringLiteral("#!/bin/sh\n"), false);
        notify =
            Script::create(QStringLiteral("Say it's done"), QStringLiteral("#!/bin/sh\n"), false);
        ScriptsManager::shared().insert({backup, notify}, 0);
    }
    // Each test, and each row of a table, starts without saved bindings. The result of remove() is
    // ignored because usually there is no file.
    void init() { QFile::remove(dataDirectory + QStringLiteral("/HotKeys.json")); }
    // Runs after a failed check too, since QVERIFY and QCOMPARE only return from the test
    // function; the next test thus never meets the last one's back-end.
    void cleanup() { HotKeyManager::setBackend(nullptr); }
    void cleanupTestCase() {
        HotKeyManager::setBackend(nullptr);
        KeyboardLayout::setSharedBackend(nullptr);
    }

    // An empty "trigger" means that the combination cannot be written as one. The key text is what
    // the layout prints on the key and may be empty or a symbol.
    void triggers_data() {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<Mask>("mask");
        QTest::addColumn<QString>("keyText");
        QTest::addColumn<QString>("trigger");
        // The modifiers come out in the order CTRL, ALT, SHIFT, LOGO whatever the order in the
        // mask expression; command becomes LOGO and option becomes ALT.
        QTest::newRow("command shift K") << 40 << (cmd | shift) << "k"
                                         << "SHIFT+LOGO+k";
        QTest::newRow("no modifiers") << 0 << Mask(0) << "a"
                                      << "a";
        // Without key text the name has to come from the key code alone.
        QTest::newRow("every modifier, fixed order")
            << 0x7E << (cmd | shift | option | control) << ""
            << "CTRL+ALT+SHIFT+LOGO+Up";
        // The text here is an arrow symbol, which is no key name; the code decides. Backspace and
        // forward delete below work the same way.
        QTest::newRow("control option Return") << 36 << (control | option) << "\u21A9"
                                               << "CTRL+ALT+Return";
        QTest::newRow("F1") << 122 << cmd << "F1"
                            << "LOGO+F1";
        QTest::newRow("F5 key text ignored") << 0x60 << shift << "F5"
                                             << "SHIFT+F5";
        QTest::newRow("digit") << 23 << (control | option) << "5"
                               << "CTRL+ALT+5";
        // Code 16 is Y on a US keyboard. The text wins for letters, so the trigger names the
        // letter that the user sees on the key and not its US position.
        QTest::newRow("German layout: Z on the Y key") << 16 << control << "z"
                                                       << "CTRL+z";
        QTest::newRow("German layout: umlaut") << 0x29 << cmd << "\u00F6"
                                               << "LOGO+odiaeresis";
        // The letter is written in lower case because SHIFT already stands in the trigger.
        QTest::newRow("upper-case text") << 0 << shift << "A"
                                         << "SHIFT+a";
        // This row and the next show the two sources of a punctuation name: the key code when
        // there is no text, and the text when there is one.
        QTest::newRow("punctuation from the table") << 0x2F << Mask(0) << ""
                                                    << "period";
        QTest::newRow("punctuation from the text") << 0x2B << Mask(0) << ","
                                                   << "comma";
        QTest::newRow("space") << 0x31 << control << " "
                               << "CTRL+space";
        QTest::newRow("backspace") << 0x33 << control << "\u232B"
                                   << "CTRL+BackSpace";
        QTest::newRow("forward delete") << 0x75 << control << "\u2326"
                                        << "CTRL+Delete";
        // The text "0" must not win here: the keypad's zero is a key of its own, and plain "0"
        // would name the one in the digit row.
        QTest::newRow("keypad") << 0x52 << cmd << "0"
                                << "LOGO+KP_0";
        // Next is the XKB name of the Page Down key.
        QTest::newRow("page down") << 0x79 << Mask(0) << ""
                                   << "Next";
        // Text alone is not enough: a code without a key gives no trigger although "x" could be
        // named. The out-of-range row expects the same of a code beyond the table.
        QTest::newRow("unused slot") << 0x34 << cmd << "x"
                                     << "";
        QTest::newRow("fn has no key") << 0x3F << cmd << ""
                                       << "";
        QTest::newRow("out of range") << 200 << cmd << "x"
                                      << "";
    }
    void triggers() {
        QFETCH(int, keyCode);
        QFETCH(Mask, mask);
        QFETCH(QString, keyText);
        QFETCH(QString, trigger);
        QCOMPARE(PortalTrigger::fromKey(std::uint16_t(keyCode), mask, keyText), trigger);
    }

    // Every key with an evdev code has a name that XKB knows, so that a desktop can parse
    // every trigger; the codes without a key have none.
    void keyNamesAreKeysyms() {
        // Runs to 129, past 0x7E, the highest code that triggers_data() expects a name for, so
        // that the end of the range is tried as well as the gaps inside it.
        for (std::uint16_t code = 0; code < 130; ++code) {
            const QString name = PortalTrigger::keysymName(code);
            // Checks both directions at once: a key without a name fails, and so does a name
            // without a key.
            QCOMPARE(name.isEmpty(), !VirtualKeyCodes::evdevCode(code).has_value());
            if (!name.isEmpty()) {
                // Without flags the lookup minds upper and lower case, so "return" in place of
                // "Return" would fail here.
                QVERIFY2(xkb_keysym_from_name(name.toLatin1().constData(), XKB_KEYSYM_NO_FLAGS) !=
                             XKB_KEY_NoSymbol,
                         qPrintable(QStringLiteral("%1: %2").arg(code).arg(name)));
            }
        }
    }

    // The facility is kept as an int, so the enum needs no meta-type declaration in this file.
    void choice_data() {
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("x11");
        QTest::addColumn<int>("portalVersion"); // -1: no portal
        QTest::addColumn<int>("facility");
        using F = GlobalHotKeysAvailability::Facility;
        QTest::newRow("X11 session") << false << true << -1 << int(F::x11);
        QTest::newRow("X11 session, portal ignored") << false << true << 1 << int(F::x11);
        QTest::newRow("no display") << false << false << -1 << int(F::none);
        QTest::newRow("Wayland with the portal") << true << false << 1 << int(F::desktopPortal);
        QTest::newRow("Wayland, later version") << true << false << 2 << int(F::desktopPortal);
        // In a Wayland session an X11 connection comes from XWayland, and the portal is preferred
        // to it.
        QTest::newRow("Wayland, XWayland and the portal")
            << true << true << 1 << int(F::desktopPortal);
        // XWayland is not taken as a substitute either: grabs made there do not see keys typed
        // into native Wayland windows, so the answer is no facility at all.
        QTest::newRow("Wayland without the portal") << true << true << -1 << int(F::none);
        // Version 0 counts as no portal, although the value is present.
        QTest::newRow("Wayland, version 0") << true << false << 0 << int(F::none);
    }
    void choice() {
        QFETCH(bool, wayland);
        QFETCH(bool, x11);
        QFETCH(int, portalVersion);
        QFETCH(int, facility);
        // Only -1 becomes an absent version; 0 stays a real value, which the last row depends on.
        const auto version = portalVersion < 0
                                 ? std::nullopt
                                 : std::optional<std::uint32_t>(std::uint32_t(portalVersion));
        QCOMPARE(int(GlobalHotKeysAvailability::choose(wayland, x11, version)), facility);
    }

    // The rows fix the precedence. A session type other than "wayland" wins over a stray
    // WAYLAND_DISPLAY; without a type, WAYLAND_DISPLAY decides; and the type "wayland" with only
    // an X display is not Wayland.
    void waylandSession_data() {
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<bool>("wayland");
        QTest::newRow("Wayland with XWayland")
            << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0") << true;
        QTest::newRow("Wayland display only")
            << QByteArray() << QByteArray("wayland-0") << QByteArray() << true;
        QTest::newRow("Wayland type only")
            << QByteArray("wayland") << QByteArray() << QByteArray() << true;
        // A program started inside a nested X server inherits the session type from outside, but
        // the only display it can reach is the X one.
        QTest::newRow("nested X server in Wayland")
            << QByteArray("wayland") << QByteArray() << QByteArray(":5") << false;
        QTest::newRow("x11 with a stray Wayland display")
            << QByteArray("x11") << QByteArray("wayland-0") << QByteArray(":0") << false;
        QTest::newRow("X11") << QByteArray("x11") << QByteArray() << QByteArray(":0") << false;
        QTest::newRow("tty") << QByteArray("tty") << QByteArray() << QByteArray() << false;
        QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray() << false;
    }
    void waylandSession() {
        QFETCH(QByteArray, sessionType);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, display);
        QFETCH(bool, wayland);
        // The environment belongs to the whole process, so the old values are kept and the later
        // tests find it as it was.
        const char* names[] = {"XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "DISPLAY"};
        const QByteArray values[] = {sessionType, waylandDisplay, display};
        QByteArray saved[3];
        for (int i = 0; i < 3; ++i) {
            saved[i] = qgetenv(names[i]);
            // An empty cell stands for a variable that is not set, so it is removed and not set to
            // an empty text.
            values[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], values[i]);
        }
        const bool answer = GlobalHotKeysAvailability::waylandSessionFromEnvironment();
        // Put back before the comparison: a failing QCOMPARE returns at once and would leave the
        // row's values behind.
        for (int i = 0; i < 3; ++i) {
            saved[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
        }
        QCOMPARE(answer, wayland);
    }

    void portalVersion() {
        auto bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        // Holds only while nothing on the bus offers the portal, hence the need for a private
        // session bus.
        QCOMPARE(PortalHotKeyBackend::portalVersion(bus), std::nullopt);
        {
            // The block ends this double before the next one starts, so that the two never compete
            // for the portal's name on the bus.
            PortalDoubleProcess portal;
            QVERIFY(portal.isStarted());
            QCOMPARE(PortalHotKeyBackend::portalVersion(bus), std::optional<std::uint32_t>(1));
        }
        {
            PortalDoubleProcess portal({QStringLiteral("--version"), QStringLiteral("0")});
            QVERIFY(portal.isStarted());
            // A portal that answers with version 0 is reported like a missing one, in keeping with
            // the last row of choice_data().
            QCOMPARE(PortalHotKeyBackend::portalVersion(bus), std::nullopt);
        }
    }

    // The conversation: a session with handle tokens, then one bind of the whole set.
    void binding() {
        // The double is up before the back-end is made, so the first attempt to bind already finds
        // a portal; missingPortal() covers the opposite order.
        PortalDoubleProcess portal;
        QVERIFY(portal.isStarted());
        auto backend = HotKeyPlatform::makePortalBackend();
        HotKeyManager::setBackend(backend);
        QSignalSpy bound(backend.get(), &PortalHotKeyBackend::shortcutsBound);
        ScopedLogCapture capture(LogLevel::error);
        HotKeyManager::installHandler();
        QVERIFY(HotKeyManager::isHandlerInstalled());
        // Nothing is pressed in this test, so the handler has nothing to do.
        const auto handler = [](const QString&, HotKeyManager::State) {};
        QVERIFY(HotKeyManager::registerHotKey(backup->id(), "k", commandShift, handler));
        QVERIFY(HotKeyManager::registerHotKey(notify->id(), "5", controlOption, handler));
        QVERIFY(waitForBind(bound));
        QVERIFY2(capture->errors().isEmpty(), qPrintable(capture->errors().join('\n')));

        const auto sessions = portal.calls(QStringLiteral("CreateSession"));
        QCOMPARE(sessions.size(), 1);
        // The portal builds its object paths from the caller's unique bus name without the colon
        // and with underscores for dots: ":1.42" becomes "1_42".
        const QString sender = QDBusConnection::sessionBus().baseService().mid(1).replace('.', '_');
        const QJsonObject created = sessions.front();
        QVERIFY(!created.value("handle_token").toString().isEmpty());
        // The session's token is a constant, which makes its path the same after each rebind;
        // pressStartsScriptOnce() and sessionClosedByPortal() check that.
        QCOMPARE(created.value("session_handle_token").toString(), "tarnwick");
        // The shortcuts are offered when the session is made as well as in the bind.
        const QJsonArray offered = created.value("shortcuts").toArray();
        QCOMPARE(offered.size(), 2);
        QCOMPARE(offered.at(0).toObject().value("id").toString(), backup->id());
        QCOMPARE(offered.at(0).toObject().value("preferred_trigger").toString(), "SHIFT+LOGO+k");
        QCOMPARE(offered.at(1).toObject().value("id").toString(), notify->id());
        // The path follows from sender and token alone, so a caller can listen for the answer
        // before it sends the request and cannot miss a quick one.
        QCOMPARE(created.value("request").toString(), "/org/freedesktop/portal/desktop/request/" +
                                                          sender + "/" +
                                                          created.value("handle_token").toString());
        QCOMPARE(backend->sessionHandle(), created.value("session").toString());
        QCOMPARE(backend->sessionHandle(), "/org/freedesktop/portal/desktop/session/" + sender +
                                               "/" +
                                               created.value("session_handle_token").toString());

        // The two registrations of one turn of the event loop are bound together.
        const auto binds = portal.calls(QStringLiteral("BindShortcuts"));
        QCOMPARE(binds.size(), 1);
        const QJsonObject bind = binds.front();
        QCOMPARE(bind.value("session").toString(), backend->sessionHandle());
        QVERIFY(!bind.value("handle_token").toString().isEmpty());
        // Each request needs a token of its own: with the same one both would have the same path,
        // and their answers could not be told apart.
        QVERIFY(bind.value("handle_token") != created.value("handle_token"));
        QCOMPARE(bind.value("shortcuts").toArray().size(), 2);
        // The shortcuts keep the order of registration, so an index is enough to find them here,
        // and refusedBind() can use back() for the later one.
        QCOMPARE(shortcutOf(bind, 0).value("id").toString(), backup->id());
        QCOMPARE(shortcutOf(bind, 0).value("description").toString(), "Backup home");
        QCOMPARE(shortcutOf(bind, 0).value("preferred_trigger").toString(), "SHIFT+LOGO+k");
        QCOMPARE(shortcutOf(bind, 1).value("id").toString(), notify->id());
        QCOMPARE(shortcutOf(bind, 1).value("description").toString(), "Say it's done");
        QCOMPARE(shortcutOf(bind, 1).value("preferred_trigger").toString(), "CTRL+ALT+5");
        QCOMPARE(backend->boundShortcuts().size(), std::size_t(2));
        // Unless told otherwise the double accepts the preferred trigger and gives it back as the
        // description.
        QCOMPARE(backend->boundShortcuts().front().triggerDescription, "SHIFT+LOGO+k");

        // At the application's end the session is closed.
        const QString session = backend->sessionHandle();
        backend->shutDown();
        QVERIFY(!backend->isAvailable());
        // The call to close travels to the double on its own, so its record is polled for.
        QTRY_COMPARE(portal.calls(QStringLiteral("Session.Close")).size(), 1);
        QCOMPARE(portal.calls(QStringLiteral("Session.Close")).front().value("path").toString(),
                 session);
    }

    // Activated and Deactivated become down and up of the registration; other sessions'
    // signals, unknown ids and repeats while held are ignored.
    void activation() {
        PortalDoubleProcess portal;
        QVERIFY(portal.isStarted());
        auto backend = HotKeyPlatform::makePortalBackend();
        HotKeyManager::setBackend(backend);
        QSignalSpy bound(backend.get(), &PortalHotKeyBackend::shortcutsBound);
        HotKeyManager::installHandler();
        QList<Press> presses;
        // Every call is recorded, ups as well as downs, so that a signal wrongly passed on shows
        // as an extra entry.
        const auto handler = [&presses](const QString& id, HotKeyManager::State state) {
            presses.append({id, state});
        };
        QVERIFY(HotKeyManager::registerHotKey(backup->id(), "k", commandShift, handler));
        QVERIFY(HotKeyManager::registerHotKey(notify->id(), "5", controlOption, handler));
        QVERIFY(waitForBind(bound));
        const QString session = backend->sessionHandle();

        portal.call("Activate", {notify->id()});
        QTRY_COMPARE(presses.size(), 1);
        QCOMPARE(presses.at(0).identifier, notify->id());
        QCOMPARE(presses.at(0).state, HotKeyManager::State::down);
        // If this repeat were passed on, the second entry below would be another down and not the
        // up.
        portal.call("Activate", {notify->id()}); // a repeat while held
        portal.call("Deactivate", {notify->id()});
        QTRY_COMPARE(presses.size(), 2);
        QCOMPARE(presses.at(1).identifier, notify->id());
        QCOMPARE(presses.at(1).state, HotKeyManager::State::up);

        // Has the right form and is used with a valid shortcut id, so the session is the only
        // ground for ignoring the two signals.
        const QString other = "/org/freedesktop/portal/desktop/session/1_999/tarnwick_other";
        portal.call("ActivateIn", {other, backup->id()});
        portal.call("DeactivateIn", {other, backup->id()});
        portal.call("Activate", {QStringLiteral("not-a-shortcut")});
        portal.call("Deactivate", {backup->id()}); // released without a press
        // A marker press shows that everything before it has been read and dropped.
        portal.call("Activate", {backup->id()});
        // D-Bus keeps the order of one sender's messages, which is why the marker proves something
        // about the four signals before it.
        QTRY_COMPARE(presses.size(), 3);
        QCOMPARE(presses.at(2).identifier, backup->id());
        QCOMPARE(presses.at(2).state, HotKeyManager::State::down);
        portal.call("Deactivate", {backup->id()});
        QTRY_COMPARE(presses.size(), 4);
        QCOMPARE(presses.at(3).state, HotKeyManager::State::up);
        // The ignored signals have not made the back-end open another session.
        QCOMPARE(backend->sessionHandle(), session);
    }

    // A desktop that activates a shortcut without a key (invoked from its settings) sends no
    // Deactivated: a later press is still a press, while quick repeats stay repeats.
    void activationWithoutDeactivation() {
        PortalDoubleProcess portal;
        QVERIFY(portal.isStarted());
        auto backend = HotKeyPlatform::makePortalBackend();
        HotKeyManager::setBackend(backend);
        QSignalSpy bound(backend.get(), &PortalHotKeyBackend::shortcutsBound);
        HotKeyManager::installHandler();
        QList<Press> presses;
        QVERIFY(HotKeyManager::registerHotKey(
            backup->id(), "k", commandShift,
            [&presses](const QString& id, HotKeyManager::State state) {
                presses.append({id, state});
            }));
        QVERIFY(waitForBind(bound));
        portal.call("Activate", {backup->id()});
        portal.call("Activate", {backup->id()}); // a repeat
        QTRY_COMPARE(presses.size(), 1);
        // The rule is about time: the next activation comes after the repeat window.
        QTest::qWait(int(PortalHotKeyBackend::repeatWindowMicroseconds / 1000) + 100);
        // The end of the window alone releases nothing: the missing up is not made until another
        // activation comes.
        QCOMPARE(presses.size(), 1);
        portal.call("Activate", {backup->id()});
        // One signal gives two entries here. The press still held is ended with an up and the new
        // one starts with a down, so the list goes from one entry to three: down, up, down.
        QTRY_COMPARE(presses.size(), 3);
        QCOMPARE(presses.at(1).state, HotKeyManager::State::up);
        QCOMPARE(presses.at(2).state, HotKeyManager::State::down);
        portal.call("Deactivate", {backup->id()});
        QTRY_COMPARE(presses.size(), 4);
        QCOMPARE(presses.at(3).state, HotKeyManager::State::up);
    }

    // The whole path: "HotKeys.json", the start-up wiring, and a press starts the script once.
    void pressStartsScriptOnce() {
        // Written before prepareHotKeysManager() runs, which is the only way the bindings reach
        // the manager in this test.
        QFile file(dataDirectory + QStringLiteral("/HotKeys.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"([{"id":"%1","key":"k","modifiers":1179648},)"
                                  R"({"id":"MISSING-SCRIPT","key":"j","modifiers":1179648}])")
                       .arg(backup->id())
                       .toUtf8());
        // Closing writes out the buffered text, which the manager would otherwise not find in the
        // file.
        file.close();
        PortalDoubleProcess portal;
        QVERIFY(portal.isStarted());
        auto backend = HotKeyPlatform::makePortalBackend();
        HotKeyManager::setBackend(backend);
        QSignalSpy bound(backend.get(), &PortalHotKeyBackend::shortcutsBound);
        // A manager of its own, so that no binding is left in the shared one.
        AppHotKeyManager manager;
        QStringList started;
        // The last argument takes the place of starting a script: it notes the id and returns no
        // error, so nothing is run.
        prepareHotKeysManager(manager, ScriptsManager::shared(),
                              [&started](const ScriptPtr& script) {
                                  started << script->id();
                                  return std::optional<AppError>();
                              });
        QVERIFY(waitForBind(bound));
        const auto binds = portal.calls(QStringLiteral("BindShortcuts"));
        QCOMPARE(binds.size(), 1);
        // The binding of a script that is not in the library is kept but not bound.
        QCOMPARE(binds.front().value("shortcuts").toArray().size(), 1);
        QCOMPARE(manager.registeredHotKeys().size(), std::size_t(2));

        portal.call("Activate", {backup->id()});
        QTRY_COMPARE(started.size(), 1);
        // The key is still held from the press above, so this is a repeat and must not start the
        // script again.
        portal.call("Activate", {backup->id()});
        portal.call("Deactivate", {backup->id()});
        // That nothing happens cannot be polled for, so the event loop gets a fixed time in which
        // a wrong second start would show.
        QTest::qWait(100);
        QCOMPARE(started, QStringList{backup->id()});
        portal.call("Activate", {backup->id()});
        portal.call("Deactivate", {backup->id()});
        // After the release the same key counts as a new press, which takes the count from one to
        // two.
        QTRY_COMPARE(started.size(), 2);

        // A changed binding opens a new session (a session is bound once) and closes the old one.
        const QString firstSession = backend->sessionHandle();
        QVERIFY(manager.updateHotKey(backup->id(), "j", ModifierFlags::command));
        QVERIFY(waitForBind(bound));
        // The same token, so that the desktop keeps one place for the shortcuts.
        QCOMPARE(backend->sessionHandle(), firstSession);
        QCOMPARE(portal.calls(QStringLiteral("CreateSession")).size(), 2);
        const auto rebinds = portal.calls(QStringLiteral("BindShortcuts"));
        QCOMPARE(rebinds.size(), 2);
        // back() is the latest call, as the double lists them in the order in which they came.
        QCOMPARE(rebinds.back().value("session").toString(), backend->sessionHandle());
        QCOMPARE(shortcutOf(rebinds.back(), 0).value("id").toString(), backup->id());
        QCOMPARE(shortcutOf(rebinds.back(), 0).value("preferred_trigger").toString(), "LOGO+j");
        const auto closes = portal.calls(QStringLiteral("Session.Close"));
        QCOMPARE(closes.size(), 1);
        QCOMPARE(closes.front().value("path").toString(), firstSession);
        QVERIFY(closes.front().value("known").toBool());
        // The id has stayed the same while the key changed, so the activation still finds the
        // script through the new session.
        portal.call("Activate", {backup->id()});
        QTRY_COMPARE(started.size(), 3);
        portal.call("Deactivate", {backup->id()});

        // No binding left: the session is closed and no new one is opened.
        manager.removeHotKey(backup->id());
        // Read before the event loop runs again: the removal reaches the portal in a later turn,
        // and from then on the handle is empty.
        const QString lastSession = backend->sessionHandle();
        // The manager still holds the binding of MISSING-SCRIPT, but that one is never offered to
        // the desktop, so nothing is left to bind.
        QTRY_VERIFY(!backend->isBusy() && backend->sessionHandle().isEmpty());
        QTRY_COMPARE(portal.calls(QStringLiteral("Session.Close")).size(), 2);
        QCOMPARE(portal.calls(QStringLiteral("Session.Close")).back().value("path").toString(),
                 lastSession);
        // Still the two sessions from before: a third would mean that a session had been opened
        // for an empty set.
        QCOMPARE(portal.calls(QStringLiteral("CreateSession")).size(), 2);
        QCOMPARE(portal.call("OpenSessions").arguments().value(0).toUInt(), 0u);
    }

    // A session that the portal closes is opened anew; a held key is released first.
    void sessionClosedByPortal() {
        PortalDoubleProcess portal;
        QVERIFY(portal.isStarted());
        auto backend = HotKeyPlatform::makePortalBackend();
        HotKeyManager::setBackend(backend);
        QSignalSpy bound(backend.get(), &PortalHotKeyBackend::shortcutsBound);
        // Watched apart from the bind, because the test needs the moment between the end of the
        // old session and the answer for the new one.
        QSignalSpy closed(backend.get(), &PortalHotKeyBackend::sessionClosed);
        HotKeyManager::installHandler();
        QList<Press> presses;
        QVERIFY(HotKeyManager::registerHotKey(
            backup->id(), "k", commandShift, [&presses](const QString& id, HotKeyManager::State s) {
                presses.append({id, s});
            }));
        QVERIFY(waitForBind(bound));
        const QString first = backend->sessionHandle();
        // The key is left down on purpose, so that the closing finds a press to release.
        portal.call("Activate", {backup->id()});
        QTRY_COMPARE(presses.size(), 1);

        ScopedLogCapture capture(LogLevel::error);
        portal.call("CloseSession");
        QVERIFY(closed.wait(5000));
        // Compared without polling: the up has to be delivered by the time sessionClosed has been
        // seen. Otherwise the handler would be left with a key that never comes up.
        QCOMPARE(presses.size(), 2);
        QCOMPARE(presses.at(1).state, HotKeyManager::State::up);
        // Between the two sessions there is no handle; the new one is opened only in a later turn
        // of the event loop.
        QVERIFY(backend->sessionHandle().isEmpty());
        QVERIFY(waitForBind(bound));
        // Equal paths do not mean the same session: the token is constant, and the two
        // CreateSession calls below show that a new one was made.
        QCOMPARE(backend->sessionHandle(), first);
        QCOMPARE(portal.calls(QStringLiteral("CreateSession")).size(), 2);
        // The closed session is not closed again by us.
        QCOMPARE(portal.calls(QStringLiteral("Session.Close")).size(), 0);
        // A session ended by the portal is an ordinary event as long as it can be opened again, so
        // it leaves no error in the log.
        QVERIFY2(capture->errors().isEmpty(), qPrintable(capture->errors().join('\n')));
        portal.call("Activate", {backup->id()});
        // Nobody has registered the hot key again; the back-end offered the registration it had
        // kept to the new session.
        QTRY_COMPARE(presses.size(), 3);
        QCOMPARE(presses.at(2).state, HotKeyManager::State::down);
        QVERIFY(HotKeyManager::isRegistered(backup->id()));
    }

    // A refused bind is one error record; the registration stays and the next change binds.
    void refusedBind() {
        PortalDoubleProcess portal;
        QVERIFY(portal.isStarted());
        // The double answers 1 to each bind until told otherwise; the message expected below calls
        // that answer cancelled by the user.
        portal.call("SetBindAnswer", {1u});
        auto backend = HotKeyPlatform::makePortalBackend();
        HotKeyManager::setBackend(backend);
        QSignalSpy bound(backend.get(), &PortalHotKeyBackend::shortcutsBound);
        HotKeyManager::installHandler();
        int downs = 0;
        const auto handler = [&downs](const QString&, HotKeyManager::State s) {
            // The comparison counts as 1 for a down and 0 for an up, so only presses are added.
            downs += s == HotKeyManager::State::down;
        };
        {
            // The block ends this capture, so that the expected error is not found again by the
            // one that checks the accepted bind.
            ScopedLogCapture capture(LogLevel::error);
            // Registering succeeds even here: the desktop's answer comes later and is reported
            // through the signal and the log only.
            QVERIFY(HotKeyManager::registerHotKey(backup->id(), "k", commandShift, handler));
            QVERIFY(waitForBind(bound, false));
            QCOMPARE(capture->errors().size(), 1);
            QVERIFY2(capture->errors().front().contains("unable to register hot key") &&
                         capture->errors().front().contains("cancelled by the user"),
                     qPrintable(capture->errors().front()));
        }
        QVERIFY(HotKeyManager::isRegistered(backup->id()));
        QVERIFY(backend->sessionHandle().isEmpty());
        // The refused session is closed, not left open.
        QCOMPARE(portal.calls(QStringLiteral("Session.Close")).size(), 1);
        QCOMPARE(portal.call("OpenSessions").arguments().value(0).toUInt(), 0u);

        // The user picks another trigger in the desktop's dialog: accepted, no error.
        portal.call("SetBindAnswer", {0u});
        portal.call("SetTrigger", {notify->id(), QStringLiteral("Meta+Alt+N")});
        ScopedLogCapture capture(LogLevel::error);
        // This registration is the next change, and it binds the whole set again; the refused
        // shortcut of the other script is in it too, hence the two entries below.
        QVERIFY(HotKeyManager::registerHotKey(notify->id(), "n", commandShift, handler));
        QVERIFY(waitForBind(bound));
        QVERIFY2(capture->errors().isEmpty(), qPrintable(capture->errors().join('\n')));
        QCOMPARE(backend->boundShortcuts().size(), std::size_t(2));
        QCOMPARE(backend->boundShortcuts().back().shortcutId, notify->id());
        // The two fields are kept apart: what the application asked for stays as it was, and
        // beside it stands what the desktop really assigned.
        QCOMPARE(backend->boundShortcuts().back().preferredTrigger, "SHIFT+LOGO+n");
        QCOMPARE(backend->boundShortcuts().back().triggerDescription, "Meta+Alt+N");
        // The press is matched by the shortcut's id, so it arrives although the trigger is not the
        // one asked for.
        portal.call("Activate", {notify->id()});
        QTRY_COMPARE(downs, 1);
        portal.call("Deactivate", {notify->id()});
    }

    // When the desktop will not open a session there is nothing to bind in: the refusal gives one
    // error that names CreateSession, the back-end comes to rest, and no BindShortcuts call is
    // made.
    void refusedSession() {
        PortalDoubleProcess portal;
        QVERIFY(portal.isStarted());
        portal.call("SetSessionAnswer", {2u});
        auto backend = HotKeyPlatform::makePortalBackend();
        HotKeyManager::setBackend(backend);
        ScopedLogCapture capture(LogLevel::error);
        // The handler may be empty, as no press can come without a session.
        QVERIFY(HotKeyManager::registerHotKey(backup->id(), "k", commandShift, {}));
        QTRY_COMPARE(capture->errors().size(), 1);
        QVERIFY2(capture->errors().front().contains("CreateSession: ended by the desktop"),
                 qPrintable(capture->errors().front()));
        QTRY_VERIFY(!backend->isBusy());
        QCOMPARE(portal.calls(QStringLiteral("BindShortcuts")).size(), 0);
    }

    // The portal went away: one error, nothing bound, and the backend binds once it is back.
    void missingPortal() {
        // No double is running yet. The back-end can be made and take registrations without a
        // portal; only the attempt to bind fails.
        auto backend = HotKeyPlatform::makePortalBackend();
        HotKeyManager::setBackend(backend);
        QSignalSpy bound(backend.get(), &PortalHotKeyBackend::shortcutsBound);
        HotKeyManager::installHandler();
        {
            ScopedLogCapture capture(LogLevel::error);
            QVERIFY(HotKeyManager::registerHotKey(backup->id(), "k", commandShift, {}));
            QTRY_COMPARE(capture->errors().size(), 1);
            QVERIFY2(capture->errors().front().contains("unable to register hot key"),
                     qPrintable(capture->errors().front()));
            // The failed attempt must be over before the portal appears, so that the bind seen
            // below is a new one and not the end of the first.
            QTRY_VERIFY(!backend->isBusy());
        }
        PortalDoubleProcess portal;
        QVERIFY(portal.isStarted());
        // No hot key is registered after the portal has started: its appearance on the bus is
        // enough to make the back-end bind what it holds.
        QVERIFY(waitForBind(bound));
        QCOMPARE(portal.calls(QStringLiteral("BindShortcuts")).size(), 1);
    }

    // The command is meant to be pasted into a desktop's settings or a shell, so each name must
    // arrive as exactly one argument. A plain word stays without quotes.
    void commandToRun_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("command");
        QTest::newRow("plain") << "backup"
                               << "tarnwick run backup";
        QTest::newRow("space") << "Backup home"
                               << "tarnwick run 'Backup home'";
        // A single quote cannot stand inside single quotes: the text is closed, an escaped quote
        // follows, and a new quoted part begins, which the shell joins to 'Say it'\''s done'.
        QTest::newRow("apostrophe") << "Say it's done"
                                    << "tarnwick run 'Say it'\\''s done'";
        // Inside single quotes the shell expands nothing, so the name stays text and no command in
        // it is run.
        QTest::newRow("shell syntax") << "$(rm -rf ~);x"
                                      << "tarnwick run '$(rm -rf ~);x'";
        // Without the quotes an empty name would vanish from the command line and leave no
        // argument.
        QTest::newRow("empty") << ""
                               << "tarnwick run ''";
        QTest::newRow("non-ASCII") << "Sauvegarde été"
                                   << "tarnwick run 'Sauvegarde été'";
    }
    void commandToRun() {
        QFETCH(QString, name);
        QFETCH(QString, command);
        QCOMPARE(GlobalHotKeysAvailability::commandToRun(name), command);
    }

    void availability() {
        using A = GlobalHotKeysAvailability::Kind;
        using F = GlobalHotKeysAvailability::Facility;
        HotKeyManager::setBackend(std::make_shared<UnavailableHotKeyBackend>("no portal"));
        // The second argument says that the session is Wayland. Together with the missing facility
        // it leads to the advice to bind a command in the desktop's settings.
        GlobalHotKeysAvailability::noteFacility(F::none, true, "no portal");
        auto answer = GlobalHotKeysAvailability::forScript("Backup home");
        QCOMPARE(answer.kind, A::needsDesktopShortcutSettings);
        QCOMPARE(answer.command, "tarnwick run 'Backup home'");
        QVERIFY(answer.message.contains("keyboard shortcut settings"));

        // The same missing facility outside Wayland: no command is offered, and the message
        // carries the reason given here.
        GlobalHotKeysAvailability::noteFacility(F::none, false, "there is no graphical session");
        answer = GlobalHotKeysAvailability::forScript("Backup home");
        QCOMPARE(answer.kind, A::unavailable);
        QVERIFY(answer.command.isEmpty());
        QVERIFY(answer.message.contains("there is no graphical session"));

        PortalDoubleProcess portal;
        QVERIFY(portal.isStarted());
        // From here on the real portal back-end is in place, matching the facility noted next; the
        // desktop then asks for the key itself, so there is no command to copy.
        HotKeyManager::setBackend(HotKeyPlatform::makePortalBackend());
        GlobalHotKeysAvailability::noteFacility(F::desktopPortal, true);
        answer = GlobalHotKeysAvailability::forScript("Backup home");
        QCOMPARE(answer.kind, A::availableThroughDesktop);
        QVERIFY(answer.message.contains("dialog"));
        QVERIFY(answer.command.isEmpty());
        // cleanup() takes out only the back-end, so the noted facility is put back here, before
        // another test can meet it.
        GlobalHotKeysAvailability::noteFacility(F::undecided, false);
    }
};

QTEST_MAIN(TestPortalHotKeys)
#include "tst_portalhotkeys.moc"
