// Hot keys and the keyboard layout on a real X server (run under a private Xvfb).

#include "AppHotKeyManager.h"
#include "CapturingLogger.h"
#include "HotKeyManager.h"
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
#include <QtTest>
#include <cstdlib>
#include <xcb/xcb.h>
// xcb/xkb.h names a field `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

using State = HotKeyManager::State;

namespace {

constexpr std::uint64_t commandShift = ModifierFlags::command | ModifierFlags::shift;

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
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// The modifier and lock state of the core keyboard, as the server sees it.
std::uint16_t serverModifierState() {
    auto* connection = X11Session::connection();
    const auto roots = X11Session::rootWindows(connection);
    auto* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, roots.at(0)), nullptr);
    const std::uint16_t mask = reply ? reply->mask : 0;
    std::free(reply);
    return mask;
}

} // namespace

class TestX11HotKeys : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    std::vector<std::pair<QString, State>> calls;

    HotKeyManager::Handler recorder() {
        return [this](const QString& id, State state) { calls.emplace_back(id, state); };
    }
    using Calls = std::vector<std::pair<QString, State>>;

    void bindingStartsOncePerPress(AppHotKeyManager& manager) {
        QStringList pressed;
        manager.onHotKeyPressed = [&](const QString& id) { pressed << id; };
        manager.addHotKey("F", "F5", ModifierFlags::control);
        QVERIFY(manager.hotKeyInfos("F"));
        QVERIFY(xdotool({"key", "ctrl+F5"}));
        QTRY_COMPARE(pressed, QStringList{"F"});
        settle();
        QCOMPARE(pressed, QStringList{"F"});
        // Suspended, the combination is not grabbed: nothing starts.
        manager.suspendHotKeys();
        QVERIFY(xdotool({"key", "ctrl+F5"}));
        settle();
        QCOMPARE(pressed, QStringList{"F"});
        manager.resumeHotKeys();
        QVERIFY(xdotool({"key", "ctrl+F5"}));
        QTRY_COMPARE(pressed, (QStringList{"F", "F"}));
        manager.removeHotKey("F");
        QVERIFY(!HotKeyManager::isRegistered("F"));
    }

private slots:
    void initTestCase() {
        QVERIFY(X11Session::connection());
        QVERIFY(home.isValid());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        UserDefaults::resetStandard();
        QVERIFY(run("setxkbmap", {"us"}));
        HotKeyManager::installHandler();
        QVERIFY(HotKeyManager::isAvailable());
        QVERIFY(dynamic_cast<X11HotKeyBackend*>(&HotKeyManager::backend()));
        QVERIFY(HotKeyManager::isHandlerInstalled());
        QCOMPARE(*KeyboardLayout::shared().keyCode("k"), std::uint16_t(40));
        QCOMPARE(KeyboardLayout::shared().currentLayoutName(), QStringLiteral("English (US)"));
    }
    void init() { calls.clear(); }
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
        QVERIFY(HotKeyManager::registerHotKey("K", "k", commandShift, recorder()));
        const std::uint16_t before = serverModifierState();
        QVERIFY(xdotool(QStringList{"key"} + locks));
        const std::uint16_t withLocks = serverModifierState();
        QVERIFY(withLocks != before);
        if (locks.contains("Caps_Lock")) {
            QVERIFY(withLocks & XCB_MOD_MASK_LOCK);
        }
        QVERIFY(xdotool({"key", "super+shift+k"}));
        QTRY_COMPARE(calls, (Calls{{"K", State::down}, {"K", State::up}}));
        QVERIFY(xdotool(QStringList{"key"} + locks));
        QCOMPARE(serverModifierState(), before);
    }

    void holdingStartsOnce() {
        QVERIFY(HotKeyManager::registerHotKey("K", "k", commandShift, recorder()));
        // Counts what the server sends for the key, to know that it did repeat it.
        const std::uint8_t keycode = 40 + 8 - 3; // evdev KEY_K (37) + 8
        int pressesSeen = 0;
        X11EventFilter counter([&](xcb_generic_event_t* event) {
            if ((event->response_type & 0x7F) == XCB_KEY_PRESS &&
                reinterpret_cast<xcb_key_press_event_t*>(event)->detail == keycode) {
                ++pressesSeen;
            }
            return false;
        });
        QVERIFY(xdotool(
            {"keydown", "super+shift+k", "sleep", "1.2", "keyup", "k", "keyup", "super+shift"}));
        QTRY_COMPARE(calls.size(), std::size_t(2));
        settle();
        QVERIFY2(pressesSeen > 2, qPrintable(QString::number(pressesSeen)));
        QCOMPARE(calls, (Calls{{"K", State::down}, {"K", State::up}}));
    }

    void releaseAfterTheModifiers() {
        QVERIFY(HotKeyManager::registerHotKey("K", "k", commandShift, recorder()));
        QVERIFY(xdotool({"keydown", "super+shift+k", "keyup", "super+shift", "keyup", "k"}));
        QTRY_COMPARE(calls, (Calls{{"K", State::down}, {"K", State::up}}));
        QVERIFY(xdotool({"key", "super+shift+k"}));
        QTRY_COMPARE(calls.size(), std::size_t(4));
    }

    void refusedWhenAnotherClientHoldsIt() {
        int screen = 0;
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
        QCOMPARE(HotKeyManager::nextHotKeyNumber(), number + 1);
        QVERIFY(!HotKeyManager::isRegistered("J"));
        xcb_disconnect(other);
        // The variants that had been taken before the refusal were let go: with the other
        // client gone, the whole combination can be had.
        settle(50);
        QVERIFY(HotKeyManager::registerHotKey("J", "j", commandShift, recorder()));
        QVERIFY(xdotool({"key", "Num_Lock", "super+shift+j", "Num_Lock"}));
        QTRY_COMPARE(calls, (Calls{{"J", State::down}, {"J", State::up}}));
    }

    void sameCombinationTwiceInThisProcess() {
        ScopedLogCapture capture(LogLevel::error);
        QVERIFY(HotKeyManager::registerHotKey("K", "k", commandShift, recorder()));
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
        HotKeyManager::installHandler();
    }
    void layoutChangeRebuildsOnce() {
        ScopedLogCapture capture(LogLevel::all);
        auto rebuilds = [&] {
            return capture->messages("debug").count(QStringLiteral("Keyboard layout changed"));
        };
        QCOMPARE(*KeyboardLayout::shared().keyCode("z"), std::uint16_t(6));
        QVERIFY(HotKeyManager::registerHotKey("K", "z", commandShift, recorder()));
        QVERIFY(run("setxkbmap", {"de"}));
        QTRY_COMPARE(rebuilds(), 1);
        settle(400);
        QCOMPARE(rebuilds(), 1);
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
        QVERIFY(run("setxkbmap", {"-layout", "us,de"}));
        QTRY_COMPARE(rebuilds(), 1);
        QCOMPARE(*KeyboardLayout::shared().keyCode("z"), std::uint16_t(6));
        // The second layout of the keymap is selected, as a desktop's layout switcher does.
        auto lockGroup = [](std::uint8_t group) {
            auto* connection = X11Session::connection();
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
        QTRY_COMPARE(rebuilds(), 4);
        settle(200);
        QCOMPARE(rebuilds(), 4);
    }

    void keysTool() {
        QProcess tool;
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
        QCOMPARE(mapping["a"].toInt(-1), 0);
        QCOMPARE(mapping["5"].toInt(-1), 23);
        QCOMPARE(mapping["⌘"].toInt(-1), 54);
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
        QCOMPARE(QProcess::execute(TARNWICK_KEYS_TOOL, {"0:hyper"}), 2);
    }

    // Last: it takes the handler away.
    void nothingAfterUninstallAll() {
        QVERIFY(HotKeyManager::registerHotKey("K", "k", commandShift, recorder()));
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
