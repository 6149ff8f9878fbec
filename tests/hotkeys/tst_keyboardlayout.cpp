/*
 * Checks the fixed key tables and the mapping that KeyboardLayout builds between texts and key
 * codes. The layouts come either from the XKB rules by name or from a fake, so no display is
 * needed. A KeyboardLayout reads its back-end's data, listens on the distributed notification
 * center and rebuilds when a layout change is posted there. The posting and the rebuild happen in
 * the same call, so the tests look at the new mapping right after a switch without running an
 * event loop.
 */
#include "CapturingLogger.h"
#include "FakeKeymapBackend.h"
#include "IndependentKey.h"
#include "KeyboardLayout.h"
#include "ModifierFlags.h"
#include "VirtualKeyCodes.h"
#include "XkbRulesKeymapBackend.h"

#include <QTemporaryFile>
#include <QtTest>

namespace {

// Rules and model are fixed, so the tests differ in layout and variant only. The fields of Names
// are filled by position: rules, model, layout, variant, options.
std::shared_ptr<KeymapBackend> xkbLayout(const char* layout, const char* variant = "") {
    return std::make_shared<XkbRulesKeymapBackend>(XkbRulesKeymapBackend::Names{
        QStringLiteral("evdev"), QStringLiteral("pc105"), QString::fromLatin1(layout),
        QString::fromLatin1(variant), QString()});
}

// Serves one of two keymaps and posts the change notification when switched.
class SwitchingBackend : public KeymapBackend {
public:
    // Has to be set before a KeyboardLayout is built on this back-end, because currentLayoutData()
    // uses it without a check.
    std::shared_ptr<KeymapBackend> current;
    std::shared_ptr<const KeyLayoutData> currentLayoutData() override {
        return current->currentLayoutData();
    }
    // The keymap is replaced before the notification goes out: observers read the data while the
    // post is running and would otherwise rebuild from the old one.
    void switchTo(std::shared_ptr<KeymapBackend> next) {
        current = std::move(next);
        NotificationCenter::distributedCenter().post(
            QString::fromLatin1(selectedLayoutChangedNotification));
    }
};

} // namespace

class TestKeyboardLayout : public QObject {
    Q_OBJECT
private slots:
    void independentKeyTables() {
        QCOMPARE(IndependentKeys::keyCodeTable().size(), std::size_t(48));
        // One less than the key codes, since capsLock has no display text.
        QCOMPARE(IndependentKeys::displayTextTable().size(), std::size_t(47));
        QVERIFY(!IndependentKeys::fromRawValue(-1));
        // Valid raw values run from 0 to 47, one for each of the 48 keys.
        QVERIFY(!IndependentKeys::fromRawValue(48));
        QCOMPARE(*IndependentKeys::fromRawValue(0), IndependentKey::return_);
        QCOMPARE(*IndependentKeys::fromRawValue(47), IndependentKey::upArrow);
        QCOMPARE(IndependentKeys::keyCode(IndependentKey::rightCommand), std::uint16_t(54));
        QCOMPARE(IndependentKeys::keyCode(IndependentKey::F1), std::uint16_t(122));
        QVERIFY(!IndependentKeys::displayText(IndependentKey::capsLock));
        // An entry with an empty text differs from a missing entry: help has the first, capsLock
        // the second.
        QCOMPARE(*IndependentKeys::displayText(IndependentKey::help), QString());
        QCOMPARE(*IndependentKeys::displayText(IndependentKey::home), QStringLiteral("↖"));
        QCOMPARE(*IndependentKeys::fromKeyCode(121), IndependentKey::pageDown);
        // Key code 0 is the letter A, whose text depends on the layout, so it is no independent
        // key.
        QVERIFY(!IndependentKeys::fromKeyCode(0));
        // Every independent key but fn has a physical key behind it.
        for (const auto& [code, key] : IndependentKeys::keyCodeTable()) {
            if (key != IndependentKey::function) {
                QVERIFY2(VirtualKeyCodes::evdevCode(code), qPrintable(QString::number(code)));
            }
        }
    }

    void virtualKeyCodesRoundTrip() {
        int mapped = 0;
        for (std::uint16_t code = 0; code < 128; ++code) {
            if (const auto evdev = VirtualKeyCodes::evdevCode(code)) {
                ++mapped;
                // Going there and back must give the same code, which also rules out two codes
                // that share one evdev code.
                QCOMPARE(*VirtualKeyCodes::virtualKeyCode(*evdev), code);
                // X11 key codes are the evdev codes plus 8. The A key, for example, is evdev 30
                // and X11 38.
                QCOMPARE(*VirtualKeyCodes::fromX11KeyCode(*evdev + 8), code);
            }
        }
        QCOMPARE(mapped, 119); // 128 less fn and the eight unused slots
        QCOMPARE(*VirtualKeyCodes::x11KeyCode(0), std::uint32_t(38));  // A
        QCOMPARE(*VirtualKeyCodes::x11KeyCode(1), std::uint32_t(39));  // S
        QCOMPARE(*VirtualKeyCodes::x11KeyCode(23), std::uint32_t(14)); // 5
        // 3 is below the offset of 8, so there is no evdev code that it could stand for.
        QVERIFY(!VirtualKeyCodes::fromX11KeyCode(3));
    }

    void usLayoutEdgeCases_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("code");
        QTest::newRow("a") << "a" << 0;
        QTest::newRow("s") << "s" << 1;
        QTest::newRow("5") << "5" << 23;
        // 54 is the code of rightCommand. When several keys give the same text, the mapping keeps
        // the lowest code, whatever order the keys are read in.
        QTest::newRow("command keeps the lower code") << "⌘" << 54;
        QTest::newRow("shift") << "⇧" << 56;
        QTest::newRow("option") << "⌥" << 58;
        QTest::newRow("control") << "⌃" << 59;
        QTest::newRow("return") << "↩" << 36;
        QTest::newRow("F5") << "F5" << 96;
        QTest::newRow("z") << "z" << 6;
        QTest::newRow("y") << "y" << 16;
    }
    void usLayoutEdgeCases() {
        QFETCH(QString, key);
        QFETCH(int, code);
        KeyboardLayout layout(xkbLayout("us"));
        QVERIFY(!layout.keyCodesMapping().empty());
        QCOMPARE(layout.keyCode(key), std::optional<std::uint16_t>(code));
    }

    void keyStrings() {
        KeyboardLayout layout(xkbLayout("us"));
        QCOMPARE(layout.keyString(0, 0), std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(layout.keyString(0, ModifierFlags::shift),
                 std::optional<QString>(QStringLiteral("A")));
        // No value and an empty value are different answers: 57 gives the first, with or without
        // shift, and 72 below gives the second.
        QCOMPARE(layout.keyString(57, 0), std::optional<QString>());
        QCOMPARE(layout.keyString(57, ModifierFlags::shift), std::optional<QString>());
        QCOMPARE(layout.keyString(72, 0), std::optional<QString>(QString()));
        // Return keeps its symbol whatever modifier is held, unlike the letter above, which shift
        // turns into a capital.
        QCOMPARE(layout.keyString(36, ModifierFlags::command),
                 std::optional<QString>(QStringLiteral("↩")));
        // A key code without a key (an unused slot) gives nothing.
        QCOMPARE(layout.keyString(0x34, 0), std::optional<QString>());
        // Keypad digits read as digits.
        QCOMPARE(layout.keyString(83, 0), std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(layout.currentLayoutName(), QStringLiteral("English (US)"));
    }

    void germanLayoutSwapsZAndY() {
        KeyboardLayout layout(xkbLayout("de"));
        // A key code names a position on the keyboard, not a letter. The US rows above have z on 6
        // and y on 16; here the two are exchanged.
        QCOMPARE(*layout.keyCode(QStringLiteral("z")), std::uint16_t(16));
        QCOMPARE(*layout.keyCode(QStringLiteral("y")), std::uint16_t(6));
        QCOMPARE(*layout.keyCode(QStringLiteral("ß")), std::uint16_t(27));
        // The dead circumflex shows its accent.
        QCOMPARE(layout.keyString(50, 0), std::optional<QString>(QStringLiteral("^")));
    }

    void rebuildsOncePerLayoutChange() {
        ScopedLogCapture capture(LogLevel::all);
        auto backend = std::make_shared<SwitchingBackend>();
        backend->current = xkbLayout("us");
        KeyboardLayout layout(backend);
        // Makes sure that the text is there at first, as its absence after the switch would
        // otherwise prove nothing.
        QVERIFY(layout.keyCode(QStringLiteral("`")));
        backend->switchTo(xkbLayout("de"));
        // One post gives one record, and so one rebuild.
        QCOMPARE(capture->messages(QStringLiteral("debug"))
                     .count(QStringLiteral("Keyboard layout changed")),
                 1);
        QCOMPARE(*layout.keyCode(QStringLiteral("z")), std::uint16_t(16));
        QVERIFY(layout.keyCode(QStringLiteral("ü")));
        // A text that the new layout does not produce is gone.
        QVERIFY(!layout.keyCode(QStringLiteral("`")));
        backend->switchTo(xkbLayout("us"));
        QCOMPARE(capture->messages(QStringLiteral("debug"))
                     .count(QStringLiteral("Keyboard layout changed")),
                 2);
        // The mapping is replaced, not added to: what only the German layout produced is gone
        // again.
        QVERIFY(!layout.keyCode(QStringLiteral("ü")));
        QCOMPARE(*layout.keyCode(QStringLiteral("z")), std::uint16_t(6));
    }

    void noLayoutData() {
        ScopedLogCapture capture(LogLevel::all);
        auto backend = std::make_shared<FakeKeymapBackend>();
        KeyboardLayout layout(backend);
        QVERIFY(layout.keyCodesMapping().empty());
        // A missing layout leaves an empty mapping and one error, and the object stays usable.
        QCOMPARE(capture->errors(), QStringList{QStringLiteral("unable to get layout data")});
        QCOMPARE(layout.keyString(0, 0), std::optional<QString>());
        // keyString() asks the back-end again instead of using the mapping, so it logs a second
        // error.
        QCOMPARE(capture->errors().size(), 2);
        // The next change that brings layout data fills the mapping.
        backend->switchTo(fakeUSLayout());
        QCOMPARE(*layout.keyCode(QStringLiteral("k")), std::uint16_t(40));
        // Still the two errors from before: the rebuild with data adds none.
        QCOMPARE(capture->errors().size(), 2);
    }

    void destroyedLayoutStopsListening() {
        auto backend = std::make_shared<FakeKeymapBackend>();
        backend->layout = fakeUSLayout();
        // The center is shared by the whole process, so the count is compared with this value and
        // not with zero.
        const auto before = NotificationCenter::distributedCenter().observerCount();
        {
            KeyboardLayout layout(backend);
            QCOMPARE(NotificationCenter::distributedCenter().observerCount(), before + 1);
        }
        QCOMPARE(NotificationCenter::distributedCenter().observerCount(), before);
        // Taken after the layout is gone, so that its own reads are included and any further one
        // would come from an observer left behind.
        const int reads = backend->reads;
        backend->switchTo(fakeUSLayout());
        QCOMPARE(backend->reads, reads);
    }

    void defaultKeyboardFile() {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("# KEYBOARD CONFIGURATION FILE\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"de\"\n"
                   "XKBVARIANT=\"nodeadkeys\"\nXKBOPTIONS=\"\"\nBACKSPACE=\"guess\"\n");
        // Closing flushes the text to disk. The file itself stays until the QTemporaryFile is
        // destroyed, so it can be read by name.
        file.close();
        const auto names = XkbRulesKeymapBackend::readDefaultKeyboardFile(file.fileName());
        // The values come without their quotes, and neither the comment line nor the unrelated
        // BACKSPACE entry disturbs the reading.
        QCOMPARE(names.model, QStringLiteral("pc105"));
        QCOMPARE(names.layout, QStringLiteral("de"));
        QCOMPARE(names.variant, QStringLiteral("nodeadkeys"));
        QCOMPARE(names.options, QString());
        // A file that cannot be opened gives an empty layout name, not an error.
        QCOMPARE(
            XkbRulesKeymapBackend::readDefaultKeyboardFile(QStringLiteral("/nonexistent")).layout,
            QString());
    }
};

QTEST_GUILESS_MAIN(TestKeyboardLayout)
#include "tst_keyboardlayout.moc"
