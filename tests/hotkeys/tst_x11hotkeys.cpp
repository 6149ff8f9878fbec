// Hot keys and the keyboard layout on a real X server (run under a private Xvfb).

#include "AppHotKeyManager.h"
#include "CapturingLogger.h"
#include "HotKeyManager.h"
#include "HotKeyPlatform.h"
#include "KeyboardLayout.h"
#include "ModifierFlags.h"
#include "UserDefaults.h"
#include "X11EventFilter.h"
#include "X11HotKeyBackend.h"
#include "X11Session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
// xcb/xkb.h names a field `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

using State = HotKeyManager::State;

namespace {

// The combination most tests register. xdotool presses it as super+shift, and the raw grabs below
// spell it XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT, so the three forms have to stay in step.
constexpr std::uint64_t commandShift = ModifierFlags::command | ModifierFlags::shift;

// Blocks until the program ends, and the event loop does not run meanwhile, so key events wait in
// the queue until a QTRY_ macro or settle() processes them. A program that cannot start or that
// crashes gives a negative result and so counts as false.
bool run(const QString& program, const QStringList& arguments) {
    return QProcess::execute(program, arguments) == 0;
}

bool xdotool(const QStringList& arguments) {
    return run(QStringLiteral("xdotool"), arguments);
}

// Lets events that are on their way arrive (and be handled, or not).
void settle(int milliseconds = 150) {
    QElapsedTimer timer;
    timer.start();
    // A plain sleep would leave the queued events unhandled. Checks that nothing more happened
    // call this first, since an unwanted event needs time to show itself.
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// The modifier and lock state of the core keyboard, as the server sees it.
std::uint16_t serverModifierState() {
    auto* connection = X11Session::connection();
    const auto roots = X11Session::rootWindows(connection);
    // The query is a round trip, so the answer includes the key events the server has already
    // processed. A failed query reads as 0. xcb allocates replies with malloc, hence the free.
    auto* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, roots.at(0)), nullptr);
    const std::uint16_t mask = reply ? reply->mask : 0;
    std::free(reply);
    return mask;
}

// Turns the server's detectable auto-repeat for the application's connection on or off.
bool setDetectableAutoRepeat(bool on) {
    auto* connection = X11Session::connection();
    const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    // The first flag argument says which bit to change, the second gives its new value; the zeros
    // leave the automatic controls alone. The reply carries the flags as they now stand, so the
    // result is true only if the server really ended up in the requested state.
    auto* reply = xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, on ? flag : 0, 0, 0, 0),
        nullptr);
    const bool done = reply && bool(reply->value & flag) == on;
    std::free(reply);
    return done;
}

// Keeps every core busy while it lives: two spinning shells per core. Each shell also ends by
// itself once this process is gone, so that a crashed test leaves nothing spinning.
class BusyMachine {
public:
    BusyMachine() {
        // idealThreadCount() may be unable to tell the number of cores, and max() keeps at least
        // two shells. On four cores this starts eight.
        const int count = 2 * std::max(1, QThread::idealThreadCount());
        for (int i = 0; i < count; ++i) {
            auto process = std::make_unique<QProcess>();
            // QProcess starts sh directly, so $PPID is this test process. kill -0 sends no signal
            // and only asks whether the process still exists, which is what ends the loop after a
            // crash.
            process->start(QStringLiteral("sh"),
                           {"-c", R"(p=$PPID; while kill -0 "$p" 2>/dev/null; do :; done)"});
            spinners.push_back(std::move(process));
        }
    }
    ~BusyMachine() {
        // All shells are killed before the first wait, so they end side by side and the machine is
        // free again quickly. The wait then collects each one before its QProcess is destroyed.
        for (auto& process : spinners) {
            process->kill();
        }
        for (auto& process : spinners) {
            process->waitForFinished(5000);
        }
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;

    // Start-up is asynchronous, so this waits for each shell and then checks that it is still
    // running; a shell that failed at once makes the answer false.
    bool isBusy() const {
        return std::all_of(spinners.begin(), spinners.end(), [](const auto& process) {
            return process->waitForStarted(5000) && process->state() == QProcess::Running;
        });
    }

private:
    std::vector<std::unique_ptr<QProcess>> spinners;
};

// Runs xdotool while the event loop keeps running (a blocking run would queue every event and
// hand them over at once, which hides what a slow reader of a live stream sees).
bool xdotoolLive(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForStarted(10000)) {
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // Alternates between handling events and a zero-length wait that notices the end of the tool
    // without blocking. After 30 seconds the loop gives up, and the tool that is still running
    // makes the result false.
    while (tool.state() != QProcess::NotRunning && timer.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        tool.waitForFinished(0);
    }
    return tool.state() == QProcess::NotRunning && tool.exitCode() == 0;
}

// The sleep is xdotool's own command inside a single run, so the key stays down for the two
// seconds. k comes up before the modifiers.
const QStringList holdTwoSeconds{"keydown", "super+shift+k", "sleep",      "2", "keyup",
                                 "k",       "keyup",         "super+shift"};

} // namespace

// Drives hot keys from end to end: xdotool sends real key events, the X server delivers those that
// are grabbed, and the handlers note them in `calls` or in local counters. The back-end, the
// handler and the server's keymap are shared by all tests, and Qt Test runs the slots in the order
// they are declared. A test that swaps the back-end, changes the layout, turns on a lock or takes
// the handler away therefore restores it before it ends, except the last one.
class TestX11HotKeys : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    // What recorder() saw, in order of arrival. One complete press adds two entries, down and then
    // up.
    std::vector<std::pair<QString, State>> calls;

    HotKeyManager::Handler recorder() {
        return [this](const QString& id, State state) { calls.emplace_back(id, state); };
    }
    using Calls = std::vector<std::pair<QString, State>>;

    // Sits outside the slots because it takes an argument. The callback refers to the local list
    // `pressed`, so the binding is removed before that list goes out of scope.
    void bindingStartsOncePerPress(AppHotKeyManager& manager) {
        QStringList pressed;
        manager.onHotKeyPressed = [&](const QString& id) { pressed << id; };
        manager.addHotKey("F", "F5", ModifierFlags::control);
        QVERIFY(manager.hotKeyInfos("F"));
        QVERIFY(xdotool({"key", "ctrl+F5"}));
        QTRY_COMPARE(pressed, QStringList{"F"});
        // QTRY_COMPARE succeeds at the first match; only the pause and second comparison would
        // reveal a press that started the binding twice.
        settle();
        QCOMPARE(pressed, QStringList{"F"});
        // Suspended, the combination is not grabbed: nothing starts.
        manager.suspendHotKeys();
        QVERIFY(xdotool({"key", "ctrl+F5"}));
        settle();
        QCOMPARE(pressed, QStringList{"F"});
        manager.resumeHotKeys();
        QVERIFY(xdotool({"key", "ctrl+F5"}));
        // The list is not cleared in between, so two entries mean one start before the suspension,
        // none during it and one after it.
        QTRY_COMPARE(pressed, (QStringList{"F", "F"}));
        manager.removeHotKey("F");
        QVERIFY(!HotKeyManager::isRegistered("F"));
    }

private slots:
    void initTestCase() {
        QVERIFY(X11Session::connection());
        QVERIFY(home.isValid());
        // The base directories for data and settings are moved to the temporary directory before
        // the defaults are reset, so that what is looked up there afterwards does not come from
        // the user's own files.
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        UserDefaults::resetStandard();
        // The key codes and layout names expected below hold for the US layout, so it is loaded
        // before the back-ends are made.
        QVERIFY(run("setxkbmap", {"us"}));
        // The back-ends that the application picks in this X session.
        KeyboardLayout::setSharedBackend(HotKeyPlatform::makeKeymapBackend());
        HotKeyManager::setBackend(HotKeyPlatform::makeHotKeyBackend());
        HotKeyManager::installHandler();
        QVERIFY(HotKeyManager::isAvailable());
        // Later tests cast the back-end by reference, which would throw for any other type; the
        // pointer cast makes that a readable failure here.
        QVERIFY(dynamic_cast<X11HotKeyBackend*>(&HotKeyManager::backend()));
        QVERIFY(HotKeyManager::isHandlerInstalled());
        // These are the layout's own key numbers, not X keycodes: k is 40 here but 45 in the
        // events counted in holdingStartsOnce().
        QCOMPARE(*KeyboardLayout::shared().keyCode("k"), std::uint16_t(40));
        QCOMPARE(KeyboardLayout::shared().currentLayoutName(), QStringLiteral("English (US)"));
    }
    void init() { calls.clear(); }
    // Runs after failed tests too, so a test that stops halfway does not leave its combination
    // taken for the next one. It goes through all three ids, whichever of them the test used.
    void cleanup() {
        for (const auto& id : {"K", "J", "F"}) {
            HotKeyManager::unregisterHotKey(id);
        }
    }

    void pressGivesDownThenUp() {
        QVERIFY(HotKeyManager::registerHotKey("K", "k", commandShift, recorder()));
        QVERIFY(xdotool({"key", "super+shift+k"}));
        QTRY_COMPARE(calls, (Calls{{"K", State::down}, {"K", State::up}}));
        // Other modifiers are another combination.
        QVERIFY(xdotool({"key", "super+k", "shift+k", "ctrl+super+shift+k"}));
        settle();
        QCOMPARE(calls.size(), std::size_t(2));
    }

    void firesWhateverLockIsOn_data() {
        QTest::addColumn<QStringList>("locks");
        QTest::newRow("Num Lock") << QStringList{"Num_Lock"};
        QTest::newRow("Caps Lock") << QStringList{"Caps_Lock"};
        QTest::newRow("both") << QStringList{"Num_Lock", "Caps_Lock"};
    }
    void firesWhateverLockIsOn() {
        QFETCH(QStringList, locks);
        // X compares the whole modifier state with a grab, locks included. With Num Lock on, a
        // grab for super+shift alone would not match, so the hot key must also be grabbed with the
        // lock bits added.
        QVERIFY(HotKeyManager::registerHotKey("K", "k", commandShift, recorder()));
        const std::uint16_t before = serverModifierState();
        QVERIFY(xdotool(QStringList{"key"} + locks));
        const std::uint16_t withLocks = serverModifierState();
        // Without this check the test would also pass if the lock key had done nothing.
        QVERIFY(withLocks != before);
        if (locks.contains("Caps_Lock")) {
            QVERIFY(withLocks & XCB_MOD_MASK_LOCK);
        }
        QVERIFY(xdotool({"key", "super+shift+k"}));
        QTRY_COMPARE(calls, (Calls{{"K", State::down}, {"K", State::up}}));
        // Pressing the lock keys again turns them off. The state must equal the earlier one, or
        // the locks would stay on for the following tests.
        QVERIFY(xdotool(QStringList{"key"} + locks));
        QCOMPARE(serverModifierState(), before);
    }

    // With detectable auto-repeat the server sends a held key as presses and one release; the
    // back-end says which way it tells repeats apart.
    void holdingStartsOnce() {
        auto& backend = dynamic_cast<X11HotKeyBackend&>(HotKeyManager::backend());
        QVERIFY(backend.detectsAutoRepeat());
        QVERIFY(HotKeyManager::registerHotKey("K", "k", commandShift, recorder()));
        // Counts what the server sends for the key, to know that it did repeat it.
        const std::uint8_t keycode = 40 + 8 - 3; // evdev KEY_K (37) + 8
        int pressesSeen = 0;
        int releasesSeen = 0;
        // Watches the raw events and returns false so that they still reach the back-end. The mask
        // 0x7F drops the bit that marks events sent by another client, and presses and releases
        // share one structure, so a single cast serves both.
        X11EventFilter counter([&](xcb_generic_event_t* event) {
            const auto type = event->response_type & 0x7F;
            if ((type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) &&
                reinterpret_cast<xcb_key_press_event_t*>(event)->detail == keycode) {
                ++(type == XCB_KEY_PRESS ? pressesSeen : releasesSeen);
            }
            return false;
        });
        QVERIFY(xdotoolLive(
            {"keydown", "super+shift+k", "sleep", "1.2", "keyup", "k", "keyup", "super+shift"}));
        QTRY_COMPARE(calls.size(), std::size_t(2));
        // More than two presses prove that the hold outlasted the repeat delay; a shorter hold
        // would make the single `down` below meaningless.
        QVERIFY2(pressesSeen > 2, qPrintable(QString::number(pressesSeen)));
        QCOMPARE(releasesSeen, 1);
        QCOMPARE(calls, (Calls{{"K", State::down}, {"K", State::up}}));

        ScopedLogCapture capture(LogLevel::all);
        // The back-end in use was made before the capture began, so a second one is built on the
        // same connection just to see what it logs.
        X11HotKeyBackend probe(X11Session::connection());
        QVERIFY(probe.detectsAutoRepeat());
        QVERIFY(capture->messages("debug").contains(
            "hot keys: the X server reports a held key as repeated presses (detectable "
            "auto-repeat)"));
    }

    // The busy machine of a user who holds a hot key a little long: ten holds of two seconds
    // start the script ten times, never more, and ten quick presses ten times.
    void heldUnderLoadStartsOncePerHold() {
        // A binding starts its script on each `down` (AppHotKeyManager's handler).
        int runs = 0;
        int releases = 0;
        QVERIFY(
            HotKeyManager::registerHotKey("K", "k", commandShift, [&](const QString&, State state) {
                ++(state == State::down ? runs : releases);
            }));
        // The load lasts until the function returns, also when a check fails, because the
        // destructor stops the shells.
        BusyMachine busy;
        QVERIFY(busy.isBusy());
        for (int hold = 1; hold <= 10; ++hold) {
            QVERIFY(xdotoolLive(holdTwoSeconds));
            // Events come in order: once the release is handled, every repeat before it is too.
            QTRY_COMPARE_WITH_TIMEOUT(releases, hold, 15000);
            QCOMPARE(runs, hold);
        }
        // Ten presses 40 milliseconds apart in one run: real presses in quick succession must not
        // be dropped as repeats. With the ten holds that makes 20 starts and 20 releases.
        QStringList quick{"key", "--delay", "40"};
        for (int i = 0; i < 10; ++i) {
            quick << "super+shift+k";
        }
        QVERIFY(xdotoolLive(quick));
        QTRY_COMPARE_WITH_TIMEOUT(releases, 20, 15000);
        QCOMPARE(runs, 20);
    }

    // A server without detectable auto-repeat: the release and press of each repeat carry one
    // time stamp and are dropped together.
    void holdingStartsOnceWithoutDetectableAutoRepeat() {
        // The setting belongs to the client connection, so it has to be changed on the
        // application's own one, before the new back-end is made on it.
        QVERIFY(setDetectableAutoRepeat(false));
        {
            ScopedLogCapture capture(LogLevel::all);
            HotKeyManager::setBackend(std::make_shared<X11HotKeyBackend>(
                X11Session::connection(), X11HotKeyBackend::AutoRepeat::nextEventCheck));
            QVERIFY(capture->messages("debug").contains(
                "hot keys: no detectable auto-repeat; a repeat is told from a new press by the "
                "event that follows"));
        }
        // The handler is installed again after each change of back-end, so that events reach the
        // new one.
        HotKeyManager::installHandler();
        QVERIFY(!dynamic_cast<X11HotKeyBackend&>(HotKeyManager::backend()).detectsAutoRepeat());
        QVERIFY(HotKeyManager::registerHotKey("K", "k", commandShift, recorder()));
        int releasesSeen = 0;
        X11EventFilter counter([&](xcb_generic_event_t* event) {
            // Counts releases of any key, not only of k.
            releasesSeen += (event->response_type & 0x7F) == XCB_KEY_RELEASE;
            return false;
        });
        QVERIFY(xdotoolLive(
            {"keydown", "super+shift+k", "sleep", "1.2", "keyup", "k", "keyup", "super+shift"}));
        QTRY_COMPARE(calls.size(), std::size_t(2));
        // The server did send releases while the key was held.
        QVERIFY2(releasesSeen > 3, qPrintable(QString::number(releasesSeen)));
        QCOMPARE(calls, (Calls{{"K", State::down}, {"K", State::up}}));
        // Puts back a back-end with the default repeat detection for the tests that follow; the
        // last check shows that the server's setting is on again.
        HotKeyManager::setBackend(std::make_shared<X11HotKeyBackend>(X11Session::connection()));
        HotKeyManager::installHandler();
        QVERIFY(dynamic_cast<X11HotKeyBackend&>(HotKeyManager::backend()).detectsAutoRepeat());
    }

    void releaseAfterTheModifiers() {
        QVERIFY(HotKeyManager::registerHotKey("K", "k", commandShift, recorder()));
        // When k comes up, super and shift are no longer held, so the release does not carry the
        // registered modifiers and must still be recognised as the end of this press.
        QVERIFY(xdotool({"keydown", "super+shift+k", "keyup", "super+shift", "keyup", "k"}));
        QTRY_COMPARE(calls, (Calls{{"K", State::down}, {"K", State::up}}));
        QVERIFY(xdotool({"key", "super+shift+k"}));
        // A press that was never marked as ended would swallow the next one; four calls show that
        // the second press counted.
        QTRY_COMPARE(calls.size(), std::size_t(4));
    }

    void refusedWhenAnotherClientHoldsIt() {
        int screen = 0;
        // A second connection counts as a separate client to the server, and two clients cannot
        // hold the same grab. The checked request waits for the server's answer, so the grab is in
        // place before the registration is tried.
        xcb_connection_t* other = xcb_connect(nullptr, &screen);
        QVERIFY(!xcb_connection_has_error(other));
        const auto roots = X11Session::rootWindows(other);
        // super+shift+j, no lock on
        auto* error = xcb_request_check(
            other, xcb_grab_key_checked(other, 1, roots.at(0), XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT,
                                        44, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        QVERIFY(!error);
        ScopedLogCapture capture(LogLevel::error);
        const auto number = HotKeyManager::nextHotKeyNumber();
        QVERIFY(!HotKeyManager::registerHotKey("J", "j", commandShift, recorder()));
        QCOMPARE(capture->errors(), QStringList{"unable to register hot key"});
        // The number moves on by one across the refused registration.
        QCOMPARE(HotKeyManager::nextHotKeyNumber(), number + 1);
        QVERIFY(!HotKeyManager::isRegistered("J"));
        // Closing the connection makes the server drop all grabs of that client.
        xcb_disconnect(other);
        // The variants that had been taken before the refusal were let go: with the other
        // client gone, the whole combination can be had.
        settle(50);
        QVERIFY(HotKeyManager::registerHotKey("J", "j", commandShift, recorder()));
        // Num Lock is on during the press, so this also shows that the variant with Num Lock was
        // obtained. The last tap turns it off again.
        QVERIFY(xdotool({"key", "Num_Lock", "super+shift+j", "Num_Lock"}));
        QTRY_COMPARE(calls, (Calls{{"J", State::down}, {"J", State::up}}));
    }

    // A grab refused for one of its lock variants lets go of the variants it had already taken:
    // another client can then have every one of them.
    void aRefusedVariantReleasesTheOthers_data() {
        // The lock bits of the one variant that another client holds beforehand. The rows move the
        // refusal to each of the four variants, so the clean-up is tested whichever grab fails.
        QTest::addColumn<int>("held");
        QTest::newRow("no lock") << 0;
        QTest::newRow("num lock") << int(XCB_MOD_MASK_2);
        QTest::newRow("caps lock") << int(XCB_MOD_MASK_LOCK);
        QTest::newRow("both") << int(XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK);
    }
    void aRefusedVariantReleasesTheOthers() {
        QFETCH(int, held);
        const std::uint16_t plain = XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT; // super+shift
        // Tries to take super+shift+j with the given lock bits for one client and tells whether
        // the server agreed. Keycode 44 is j. The grab lasts until that client disconnects.
        const auto grab = [plain](xcb_connection_t* client, int locks) {
            const auto roots = X11Session::rootWindows(client);
            xcb_generic_error_t* error = xcb_request_check(
                client, xcb_grab_key_checked(client, 1, roots.at(0), plain | locks, 44,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            const bool taken = !error;
            std::free(error);
            return taken;
        };
        int screen = 0;
        xcb_connection_t* holder = xcb_connect(nullptr, &screen);
        QVERIFY(!xcb_connection_has_error(holder));
        QVERIFY(grab(holder, held));
        {
            ScopedLogCapture capture(LogLevel::error);
            QVERIFY(!HotKeyManager::registerHotKey("J", "j", commandShift, recorder()));
        }
        xcb_disconnect(holder);
        settle(50);
        // A third client has to do the asking: the server lets a client repeat its own grab, so
        // the application could register again even if it had kept some variants.
        xcb_connection_t* other = xcb_connect(nullptr, &screen);
        QVERIFY(!xcb_connection_has_error(other));
        // The masks are 0, 16, 2 and 18; the failing one is printed, so 18 means the variant with
        // both locks.
        for (const int locks : {0, int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK),
                                int(XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK)}) {
            QVERIFY2(grab(other, locks), qPrintable(QString::number(locks)));
        }
        xcb_disconnect(other);
        settle(50);
    }

    void sameCombinationTwiceInThisProcess() {
        ScopedLogCapture capture(LogLevel::error);
        QVERIFY(HotKeyManager::registerHotKey("K", "k", commandShift, recorder()));
        // The server would accept a second grab from the same client, so the refusal has to come
        // from within this process. The press afterwards shows that refusing J did not release the
        // keys of K.
        QVERIFY(!HotKeyManager::registerHotKey("J", "k", commandShift, recorder()));
        QCOMPARE(capture->errors(), QStringList{"unable to register hot key"});
        QVERIFY(xdotool({"key", "super+shift+k"}));
        QTRY_COMPARE(calls, (Calls{{"K", State::down}, {"K", State::up}}));
    }

    void bindingStartsOncePerPressAndSuspends() {
        {
            AppHotKeyManager manager;
            bindingStartsOncePerPress(manager);
        }
        // The manager's end uninstalled everything.
        QVERIFY(!HotKeyManager::isHandlerInstalled());
        // The tests that follow share the handler, so it is installed again.
        HotKeyManager::installHandler();
    }
    void layoutChangeRebuildsOnce() {
        ScopedLogCapture capture(LogLevel::all);
        // Each rebuild is counted by its log line, which is why the capture takes every level.
        auto rebuilds = [&] {
            return capture->messages("debug").count(QStringLiteral("Keyboard layout changed"));
        };
        QCOMPARE(*KeyboardLayout::shared().keyCode("z"), std::uint16_t(6));
        QVERIFY(HotKeyManager::registerHotKey("K", "z", commandShift, recorder()));
        QVERIFY(run("setxkbmap", {"de"}));
        QTRY_COMPARE(rebuilds(), 1);
        // One run of setxkbmap can cause several notifications; the pause gives a second rebuild
        // time to appear.
        settle(400);
        QCOMPARE(rebuilds(), 1);
        // The German layout swaps the two keys: z moves from 6 to 16 and y from 16 to 6. K was
        // registered on key 6, so super+shift+y now presses it.
        QCOMPARE(*KeyboardLayout::shared().keyCode("z"), std::uint16_t(16));
        QCOMPARE(*KeyboardLayout::shared().keyCode("y"), std::uint16_t(6));
        QCOMPARE(KeyboardLayout::shared().currentLayoutName(), QStringLiteral("German"));
        QCOMPARE(KeyboardLayout::shared().keyString(0x1B, 0),
                 std::optional<QString>(QStringLiteral("ß")));
        // A registered hot key keeps its key: the key that was "z" when it was registered.
        QVERIFY(xdotool({"key", "super+shift+y"}));
        QTRY_COMPARE(calls, (Calls{{"K", State::down}, {"K", State::up}}));
        QVERIFY(run("setxkbmap", {"us"}));
        QTRY_COMPARE(rebuilds(), 2);
        settle(300);
        QCOMPARE(rebuilds(), 2);
        QCOMPARE(*KeyboardLayout::shared().keyCode("z"), std::uint16_t(6));
        QVERIFY(capture->errors().isEmpty());
    }

    void groupSwitchRebuilds() {
        ScopedLogCapture capture(LogLevel::all);
        auto rebuilds = [&] {
            return capture->messages("debug").count(QStringLiteral("Keyboard layout changed"));
        };
        // Loads both layouts into one keymap. The first stays selected, so z is still 6 although a
        // rebuild took place.
        QVERIFY(run("setxkbmap", {"-layout", "us,de"}));
        QTRY_COMPARE(rebuilds(), 1);
        QCOMPARE(*KeyboardLayout::shared().keyCode("z"), std::uint16_t(6));
        // The second layout of the keymap is selected, as a desktop's layout switcher does.
        auto lockGroup = [](std::uint8_t group) {
            auto* connection = X11Session::connection();
            // The 1 asks for the group to be locked and `group` counts from zero, so 1 selects
            // German. The zeros leave modifiers and latches alone. The request has no reply to
            // wait for, so the flush is what sends it.
            xcb_xkb_latch_lock_state(connection, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0);
            xcb_flush(connection);
        };
        lockGroup(1);
        QTRY_COMPARE(rebuilds(), 2);
        QCOMPARE(*KeyboardLayout::shared().keyCode("z"), std::uint16_t(16));
        QCOMPARE(KeyboardLayout::shared().currentLayoutName(), QStringLiteral("German"));
        lockGroup(0);
        QTRY_COMPARE(rebuilds(), 3);
        QCOMPARE(*KeyboardLayout::shared().keyCode("z"), std::uint16_t(6));
        QVERIFY(run("setxkbmap", {"us"}));
        // New keymaps and group switches both count: us,de makes 1, switching to German 2,
        // switching back 3 and loading us alone 4, even though the active layout was US already.
        QTRY_COMPARE(rebuilds(), 4);
        settle(200);
        QCOMPARE(rebuilds(), 4);
    }

    void keysTool() {
        QProcess tool;
        // Each argument is a key code, optionally followed by a modifier name or a hexadecimal
        // flag value. The answers are expected in the order of the arguments: 16:0x20000 is the
        // fifth and gives a capital Y, so that value acts as Shift.
        tool.start(TARNWICK_KEYS_TOOL, {"0", "0:shift", "57", "36:command", "16:0x20000"});
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitCode(), 0);
        QJsonParseError error;
        const auto document = QJsonDocument::fromJson(tool.readAllStandardOutput(), &error);
        QVERIFY2(document.isObject(), qPrintable(error.errorString()));
        const QJsonObject output = document.object();
        QCOMPARE(output["platform"].toString(), QStringLiteral("xcb"));
        QCOMPARE(output["layout"].toString(), QStringLiteral("English (US)"));
        const QJsonObject mapping = output["keyCodesMapping"].toObject();
        // The code of "a" is 0, which is also what toInt() gives for a missing entry; the default
        // of -1 keeps the two apart.
        QCOMPARE(mapping["a"].toInt(-1), 0);
        QCOMPARE(mapping["5"].toInt(-1), 23);
        QCOMPARE(mapping["⌘"].toInt(-1), 54);
        // The tool reads the layout in its own process, so equal sizes need the server to be back
        // on the layout this process knows.
        QCOMPARE(mapping.size(), int(KeyboardLayout::shared().keyCodesMapping().size()));
        const QJsonArray keys = output["keyStrings"].toArray();
        QCOMPARE(keys.size(), 5);
        QCOMPARE(keys[0].toObject()["keyString"].toString(), QStringLiteral("a"));
        QCOMPARE(keys[1].toObject()["keyString"].toString(), QStringLiteral("A"));
        QVERIFY(keys[1].toObject()["registersAs"].isNull());
        QVERIFY(keys[2].toObject()["keyString"].isNull());
        QCOMPARE(keys[3].toObject()["keyString"].toString(), QStringLiteral("↩"));
        QCOMPARE(keys[4].toObject()["keyString"].toString(), QStringLiteral("Y"));
        // Bad arguments are refused.
        QCOMPARE(QProcess::execute(TARNWICK_KEYS_TOOL, {"zero"}), 2);
        // Exit code 2 has to come from the tool itself, since execute() reports a failed start or
        // a crash as a negative number.
        QCOMPARE(QProcess::execute(TARNWICK_KEYS_TOOL, {"0:hyper"}), 2);
    }

    // Last: it takes the handler away.
    void nothingAfterUninstallAll() {
        QVERIFY(HotKeyManager::registerHotKey("K", "k", commandShift, recorder()));
        // K is registered first, so that there is a live grab to give up. The press afterwards
        // must give neither a down nor an up.
        HotKeyManager::uninstallAll();
        QVERIFY(HotKeyManager::registeredHotKeys().empty());
        QVERIFY(!HotKeyManager::isHandlerInstalled());
        QVERIFY(xdotool({"key", "super+shift+k"}));
        settle(300);
        QVERIFY(calls.empty());
    }
};

QTEST_MAIN(TestX11HotKeys)
#include "tst_x11hotkeys.moc"
