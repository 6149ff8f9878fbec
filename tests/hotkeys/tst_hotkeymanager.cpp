/*
 * Drives the process-wide HotKeyManager through a fake hot key back-end and a fake US keymap, so
 * that registration, event delivery, suspension and teardown can be checked without a display.
 * Fresh fakes go in before each test and everything is uninstalled after it, but the manager's
 * number counter lives on for the whole process. A test acts on the manager or lets the fake
 * deliver an event, then reads the result from the fake's registrations, the captured log or the
 * calls that the recorder stored. Since the counter is not reset, the tests after the first read a
 * hot key's number from the manager instead of assuming one.
 */
#include "CapturingLogger.h"
#include "FakeHotKeyBackend.h"
#include "FakeKeymapBackend.h"
#include "HotKeyManager.h"
#include "KeyboardLayout.h"
#include "ModifierFlags.h"

#include <QtTest>

using State = HotKeyManager::State;

namespace {

// One run of a handler. The defaulted equality lets a test compare whole vectors, which checks the
// number and the order of the calls together with their contents.
struct Call {
    QString identifier;
    State state;
    bool operator==(const Call&) const = default;
};

} // namespace

class TestHotKeyManager : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeHotKeyBackend> backend;
    std::shared_ptr<FakeKeymapBackend> keymap;
    std::vector<Call> calls;

    // The handler holds this object's pointer and appends to calls, so two hot keys given a
    // recorder write into one common sequence.
    HotKeyManager::Handler recorder() {
        return [this](const QString& identifier, State state) {
            calls.push_back({identifier, state});
        };
    }

private slots:
    // The order matters: the keymap gets its layout before it is shared, and the fake back-end is
    // set before installHandler(), because the handler goes to the back-end that is current at
    // that moment.
    void init() {
        keymap = std::make_shared<FakeKeymapBackend>();
        keymap->layout = fakeUSLayout();
        KeyboardLayout::setSharedBackend(keymap);
        backend = std::make_shared<FakeHotKeyBackend>();
        HotKeyManager::setBackend(backend);
        HotKeyManager::installHandler();
        calls.clear();
    }
    void cleanup() { HotKeyManager::uninstallAll(); }
    // Takes the fakes out of the two process-wide slots, which would otherwise go on sharing
    // ownership of them after the last test.
    void cleanupTestCase() {
        HotKeyManager::setBackend(nullptr);
        KeyboardLayout::setSharedBackend(nullptr);
    }

    // Runs first: the process's first registration.
    void numbering() {
        ScopedLogCapture capture(LogLevel::all);
        // Qt Test runs the slots in the order of their declaration. A test that registers
        // something and is placed above this one would shift the literal numbers here.
        QCOMPARE(HotKeyManager::nextHotKeyNumber(), std::uint32_t(1));
        QVERIFY(HotKeyManager::registerHotKey("A", "a", 0, recorder()));
        QCOMPARE(HotKeyManager::registeredHotKeys().at(0).hotKeyId, std::uint32_t(1));
        // The back-end gets the number together with the signature, the same value that
        // signature() is checked for below.
        QCOMPARE(backend->registrations.begin()->second.hotKeyID,
                 (HotKeyBackend::HotKeyID{0x6B656570, 1}));
        QVERIFY(HotKeyManager::registerHotKey("S", "s", 0, recorder()));
        QCOMPARE(HotKeyManager::registeredHotKeys().at(1).hotKeyId, std::uint32_t(2));

        // A key the layout does not have: no number used, nothing reaches the system.
        const int systemCalls = backend->registerCalls;
        QVERIFY(!HotKeyManager::registerHotKey("Q", "q", 0, recorder()));
        QCOMPARE(capture->errors(), QStringList{"unable to get correct keycode for key q"});
        QCOMPARE(backend->registerCalls, systemCalls);
        // A and S took 1 and 2. The key is looked up before a number is drawn, so the failure for
        // q leaves 3 as the next one.
        QCOMPARE(HotKeyManager::nextHotKeyNumber(), std::uint32_t(3));

        // A refusal by the system uses its number and lists nothing.
        backend->taken.insert({40, 0x300});
        // In the fake layout k has key code 40, and command with shift gives the mask 0x300, so
        // the entry in taken matches exactly this request.
        QVERIFY(!HotKeyManager::registerHotKey(
            "K", "k", ModifierFlags::command | ModifierFlags::shift, recorder()));
        // The capture still holds the error for q, hence last() and not a comparison of the whole
        // list.
        QCOMPARE(capture->errors().last(), QStringLiteral("unable to register hot key"));
        QCOMPARE(HotKeyManager::nextHotKeyNumber(), std::uint32_t(4));
        QCOMPARE(HotKeyManager::registeredHotKeys().size(), std::size_t(2));
        QVERIFY(!HotKeyManager::isRegistered("K"));

        QVERIFY(HotKeyManager::registerHotKey("Z", "z", 0, recorder()));
        // Z gets 4: the refused K used up 3, which stays a gap in the numbering.
        QCOMPARE(HotKeyManager::registeredHotKeys().back().hotKeyId, std::uint32_t(4));
        // Numbers are not reused after everything is gone.
        HotKeyManager::uninstallAll();
        // uninstallAll() removed the handler as well, so it has to be installed again before the
        // manager is back in its normal state.
        HotKeyManager::installHandler();
        QVERIFY(HotKeyManager::registerHotKey("A", "a", 0, recorder()));
        QCOMPARE(HotKeyManager::registeredHotKeys().back().hotKeyId, std::uint32_t(5));
    }

    void signature() {
        QCOMPARE(HotKeyManager::signature(), std::uint32_t(0x6B656570));
        // The first character ends up in the highest byte: a, b, c, d are 0x61, 0x62, 0x63, 0x64,
        // read from left to right.
        QCOMPARE(HotKeyManager::fourCharCode("abcd"), std::uint32_t(0x61626364));
        // A text that is not exactly four bytes long gives 0, whether it is too short or too long.
        QCOMPARE(HotKeyManager::fourCharCode("abc"), std::uint32_t(0));
        QCOMPARE(HotKeyManager::fourCharCode("abcde"), std::uint32_t(0));
        // The length is counted in UTF-8 bytes, not characters: é is C3 A9, and 1 and 2 are 31 and
        // 32, so three characters fill the four bytes.
        QCOMPARE(HotKeyManager::fourCharCode("é12"), std::uint32_t(0xC3A93132)); // 4 bytes
    }

    void masks_data() {
        QTest::addColumn<quint64>("modifiers");
        QTest::addColumn<uint>("mask");
        QTest::newRow("none") << quint64(0) << 0u;
        QTest::newRow("command+shift")
            << quint64(ModifierFlags::command | ModifierFlags::shift) << 0x300u;
        QTest::newRow("option+control")
            << quint64(ModifierFlags::option | ModifierFlags::control) << 0x1800u;
        // 1179648 is 0x120000, the sum of 0x100000 and 0x20000. It is the number as a bindings
        // file holds it, and it must give the same mask as command+shift.
        QTest::newRow("stored 1179648") << quint64(1179648) << 0x300u;
        // Of these five flags just control has a bit in the mask. The row above gives 0x1800 for
        // option and control together, so 0x800 of that belongs to option.
        QTest::newRow("caps lock, fn, keypad, help dropped")
            << quint64(ModifierFlags::capsLock | ModifierFlags::function |
                       ModifierFlags::numericPad | ModifierFlags::help | ModifierFlags::control)
            << 0x1000u;
    }
    // init() and cleanup() run around every data row, which is why exactly one registration is
    // expected each time.
    void masks() {
        QFETCH(quint64, modifiers);
        QFETCH(uint, mask);
        QVERIFY(HotKeyManager::registerHotKey("id", "k", modifiers, recorder()));
        QCOMPARE(backend->registrations.size(), std::size_t(1));
        QCOMPARE(backend->registrations.begin()->second.modifierMask, std::uint32_t(mask));
        QCOMPARE(backend->registrations.begin()->second.keyCode, std::uint16_t(40));
        const auto& data = HotKeyManager::registeredHotKeys().front();
        QCOMPARE(data.key, QStringLiteral("k"));
        // The manager keeps the flags as they were passed in. In the last row the system gets
        // 0x1000, while caps lock, fn, keypad and help are still in the stored value.
        QCOMPARE(data.modifiers, std::uint64_t(modifiers));
    }

    void pressAndRelease() {
        QVERIFY(HotKeyManager::registerHotKey("S1", "k", ModifierFlags::command, recorder()));
        // S2 has the same modifier on another key. It must not turn up in calls, which shows that
        // an event goes to the one hot key whose number it carries.
        QVERIFY(HotKeyManager::registerHotKey("S2", "a", ModifierFlags::command, recorder()));
        QVERIFY(backend->press(40, 0x100));
        QVERIFY(backend->release(40, 0x100));
        QCOMPARE(calls, (std::vector<Call>{{"S1", State::down}, {"S1", State::up}}));
    }

    void eventsThatAreNotOurs() {
        QVERIFY(HotKeyManager::registerHotKey("S1", "k", 0, recorder()));
        const auto number = HotKeyManager::registeredHotKeys().front().hotKeyId;
        using Event = HotKeyBackend::Event;
        QCOMPARE(HotKeyManager::handleEvent(nullptr), HotKeyBackend::eventNotHandledErr);
        // An event without an id gets a status of its own, different from the one for an event
        // that belongs to somebody else.
        const Event noId{HotKeyBackend::EventKind::hotKeyPressed, std::nullopt, 0};
        QCOMPARE(backend->deliver(noId), HotKeyBackend::eventParameterNotFoundErr);
        // The number is that of a live hot key, so the signature alone must be enough to turn the
        // event away.
        const Event otherSignature{HotKeyBackend::EventKind::hotKeyPressed,
                                   HotKeyBackend::HotKeyID{0x61626364, number}, 0};
        QCOMPARE(backend->deliver(otherSignature), HotKeyBackend::eventNotHandledErr);
        const Event unknownNumber{HotKeyBackend::EventKind::hotKeyPressed,
                                  HotKeyBackend::HotKeyID{HotKeyManager::signature(), number + 100},
                                  0};
        QCOMPARE(backend->deliver(unknownNumber), HotKeyBackend::eventNotHandledErr);
        QVERIFY(calls.empty());
        // Ours is passed on as well, once handled.
        const Event ours{HotKeyBackend::EventKind::hotKeyPressed,
                         HotKeyBackend::HotKeyID{HotKeyManager::signature(), number}, 1234};
        std::uint32_t timeSeen = 0;
        HotKeyManager::unregisterHotKey("S1");
        // currentEventTime() is read inside the handler, while the event is being handled.
        QVERIFY(HotKeyManager::registerHotKey("S1", "k", 0, [&](const QString&, State) {
            timeSeen = HotKeyManager::currentEventTime();
        }));
        // The number is read anew because the second registration of S1 drew a fresh one; the one
        // from the top of the test no longer belongs to any hot key.
        const Event again{
            HotKeyBackend::EventKind::hotKeyPressed,
            HotKeyBackend::HotKeyID{HotKeyManager::signature(),
                                    HotKeyManager::registeredHotKeys().front().hotKeyId},
            1234};
        // The status is the same as for a foreign event, so only timeSeen tells that the handler
        // ran.
        QCOMPARE(backend->deliver(again), HotKeyBackend::eventNotHandledErr);
        QCOMPARE(timeSeen, std::uint32_t(1234));
        Q_UNUSED(ours);
    }

    void unregister() {
        ScopedLogCapture capture(LogLevel::all);
        QVERIFY(HotKeyManager::registerHotKey("S1", "k", 0, recorder()));
        // An identifier may be registered more than once. Both entries count, and
        // unregisterHotKey() removes them together: three registrations become one.
        QVERIFY(HotKeyManager::registerHotKey("S1", "a", 0, recorder()));
        QVERIFY(HotKeyManager::registerHotKey("S2", "s", 0, recorder()));
        HotKeyManager::unregisterHotKey("never registered");
        QCOMPARE(HotKeyManager::registeredHotKeys().size(), std::size_t(3));
        QCOMPARE(backend->registrations.size(), std::size_t(3));
        HotKeyManager::unregisterHotKey("S1");
        QCOMPARE(HotKeyManager::registeredHotKeys().size(), std::size_t(1));
        QCOMPARE(backend->registrations.size(), std::size_t(1));
        QVERIFY(!backend->press(40, 0));
        // The capture takes all levels, so an unknown identifier has to be ignored without even a
        // debug record.
        QVERIFY(capture->records().empty());
    }

    void uninstallAll() {
        QVERIFY(HotKeyManager::registerHotKey("S1", "k", 0, recorder()));
        QVERIFY(HotKeyManager::isHandlerInstalled());
        // cleanup() calls this once more after the test, so it also has to work when nothing is
        // left to remove.
        HotKeyManager::uninstallAll();
        QVERIFY(!HotKeyManager::isHandlerInstalled());
        QVERIFY(HotKeyManager::registeredHotKeys().empty());
        QVERIFY(backend->registrations.empty());
        QVERIFY(!backend->handler);
        QVERIFY(!backend->press(40, 0));
        QVERIFY(calls.empty());
    }

    void handlerInstallFails() {
        ScopedLogCapture capture(LogLevel::all);
        backend->failInstall = true;
        // init() has already installed the handler. It must go first, or installHandler() would
        // have no reason to try the back-end that now fails.
        HotKeyManager::uninstallAll();
        HotKeyManager::installHandler();
        QCOMPARE(capture->errors(), QStringList{"unable to install event key handler"});
        // Registration goes on all the same.
        QVERIFY(HotKeyManager::registerHotKey("S1", "k", 0, recorder()));
    }

    void handlerMayUnregisterItself() {
        QVERIFY(HotKeyManager::registerHotKey("S1", "k", 0, [this](const QString& id, State s) {
            calls.push_back({id, s});
            // The entry is removed while its own handler is still running. The manager therefore
            // may not rely on the entry after the call, and the running handler has to stay alive
            // until it returns.
            HotKeyManager::unregisterHotKey(id);
        }));
        QVERIFY(backend->press(40, 0));
        QCOMPARE(calls.size(), std::size_t(1));
        QVERIFY(!HotKeyManager::isRegistered("S1"));
    }

    void suspendAndResume() {
        QVERIFY(HotKeyManager::registerHotKey("S1", "k", ModifierFlags::command, recorder()));
        const auto number = HotKeyManager::registeredHotKeys().front().hotKeyId;
        HotKeyManager::suspendAll();
        HotKeyManager::suspendAll(); // nested
        QVERIFY(HotKeyManager::isSuspended());
        // Released at the system: the combination goes to whoever has the focus.
        QVERIFY(backend->registrations.empty());
        QVERIFY(HotKeyManager::isRegistered("S1"));
        HotKeyManager::resumeAll();
        // Suspensions are counted: two suspendAll() calls need two resumeAll() calls, and after
        // the first one nothing is registered yet.
        QVERIFY(backend->registrations.empty());
        // The layout changes meanwhile: the hot key keeps its key code.
        keymap->switchTo(std::make_shared<FakeLayoutData>(
            std::map<std::uint16_t, QString>{{0, QStringLiteral("k")}}));
        HotKeyManager::resumeAll();
        QVERIFY(!HotKeyManager::isSuspended());
        // The new layout has k on key code 0, yet the hot key comes back on 40: resuming uses the
        // stored key code and does not look the key up again.
        QVERIFY(backend->find(40, 0x100));
        // The number survives too, so a suspension does not change the id that events carry.
        QCOMPARE(backend->find(40, 0x100)->hotKeyID.id, number);
        QVERIFY(backend->press(40, 0x100));
        QCOMPARE(calls, (std::vector<Call>{{"S1", State::down}}));
        // An extra resume does nothing.
        HotKeyManager::resumeAll();
        QVERIFY(!HotKeyManager::isSuspended());
    }

    void resumeLosesATakenCombination() {
        ScopedLogCapture capture(LogLevel::all);
        QVERIFY(HotKeyManager::registerHotKey("S1", "k", 0, recorder()));
        QVERIFY(HotKeyManager::registerHotKey("S2", "a", 0, recorder()));
        HotKeyManager::suspendAll();
        // Stands for another program that takes the combination during the suspension.
        backend->taken.insert({40, 0});
        HotKeyManager::resumeAll();
        QCOMPARE(capture->errors(), QStringList{"unable to register hot key"});
        // A hot key that cannot be had back is dropped from the list, not kept as a dead entry. S1
        // comes first, so S2 also shows that one failure does not end the resuming.
        QVERIFY(!HotKeyManager::isRegistered("S1"));
        QVERIFY(HotKeyManager::isRegistered("S2"));
    }

    void eventsWhileSuspendedAreDropped() {
        QVERIFY(HotKeyManager::registerHotKey("S1", "k", 0, recorder()));
        HotKeyManager::suspendAll();
        // A registration made meanwhile is live at once, but its events wait for the end.
        QVERIFY(HotKeyManager::registerHotKey("S2", "a", 0, recorder()));
        // The fake finds the registration and delivers the event, hence true; it is the manager
        // that holds the handler back.
        QVERIFY(backend->press(0, 0));
        QVERIFY(calls.empty());
        HotKeyManager::resumeAll();
        QVERIFY(backend->press(0, 0));
        QVERIFY(backend->press(40, 0));
        // The press made during the suspension is not made up for later: S2 has a single down,
        // from the press after resumeAll().
        QCOMPARE(calls, (std::vector<Call>{{"S2", State::down}, {"S1", State::down}}));
    }

    void unavailableFacility() {
        ScopedLogCapture capture(LogLevel::all);
        auto none = std::make_shared<FakeHotKeyBackend>();
        none->available = false;
        HotKeyManager::setBackend(none);
        HotKeyManager::installHandler();
        // Unlike after a failed installation, registration is refused here, and neither of the two
        // attempts adds an error of its own.
        QVERIFY(!HotKeyManager::registerHotKey("S1", "k", 0, recorder()));
        QVERIFY(!HotKeyManager::registerHotKey("S2", "a", 0, recorder()));
        // One clear record for the whole session.
        QCOMPARE(capture->errors(),
                 QStringList{"unable to install event key handler: no test display"});
        QVERIFY(!HotKeyManager::isAvailable());
        // Puts the usual fake back, so that cleanup() does not run against the unavailable one.
        HotKeyManager::setBackend(backend);
    }
};

QTEST_GUILESS_MAIN(TestHotKeyManager)
#include "tst_hotkeymanager.moc"
