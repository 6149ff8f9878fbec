/*
 * Drives a hot key recording field with synthetic mouse, key and application state events, and
 * checks what it displays, stores and reports to its delegate. Fake keymap and hot key backends
 * are installed once for the whole run, while the window, the field and the delegate's log start
 * afresh for each test. Most tests click the field to start a recording, send keys until it ends,
 * then compare the display with the log, which proves the order of the callbacks as well as their
 * number.
 */
#include "FakeHotKeyBackend.h"
#include "FakeKeymapBackend.h"
#include "HVHotKeyField.h"
#include "HVHotKeyFieldDelegate.h"
#include "HotKeyManager.h"
#include "KeyboardLayout.h"
#include "TestEnvironment.h"
#include "VirtualKeyCodes.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

constexpr quint64 shift = HVHotKeyField::shiftFlag;
constexpr quint64 control = HVHotKeyField::controlFlag;
constexpr quint64 option = HVHotKeyField::optionFlag;
constexpr quint64 command = HVHotKeyField::commandFlag;

struct RecordingDelegate : HVHotKeyFieldDelegate {
    QStringList calls;
    std::function<void(HVHotKeyField*)> onRecord;
    void hotKeyFieldDidClear(HVHotKeyField* field) override {
        calls << QStringLiteral("clear:") + field->displayText();
    }
    void hotKeyFieldDidRecord(HVHotKeyField* field) override {
        calls << QStringLiteral("record:") + field->displayText();
        // Calling an empty std::function throws std::bad_function_call, so the hook is tested
        // first.
        if (onRecord) {
            onRecord(field);
        }
    }
    void hotKeyFieldDidCancel(HVHotKeyField* field) override {
        calls << QStringLiteral("cancel:") + field->displayText();
    }
};

// A key as the X11 platform delivers it: with its X11 key code as the native scan code.
void pressKey(QWidget* target, Qt::Key key, const QString& text, std::uint16_t virtualCode,
              Qt::KeyboardModifiers modifiers = {}) {
    // A virtual code without an X11 counterpart becomes native code 0, which the field sees as a
    // key without a key code.
    const quint32 native = VirtualKeyCodes::x11KeyCode(virtualCode).value_or(0);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, native, 0, 0, text);
    // sendEvent delivers synchronously, so callers can check the field as soon as pressKey
    // returns.
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, native, 0, 0, text);
    QApplication::sendEvent(target, &release);
}

} // namespace

// QtTest runs initTestCase once, then init before each test function and before each data row, and
// cleanupTestCase at the end.
class TestHotKeyField : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void displayText_data();
    void displayText();
    void appearance();
    void recordingAKey();
    void escapeRestoresTheDisplay();
    void losingTheApplicationFocusCancels();
    void keysWithoutTextAndMouseClicksDoNotEndIt();
    void modifiersComeFromTheLastChange();
    void resetClearsTheHotKey();
    void disabledFieldDoesNothing();
    void keyboardStartsARecording();
    void cleanupTestCase();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::shared_ptr<FakeHotKeyBackend> hotKeys;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt parenting, like the line edit below, so both pointers are
    // valid only until init() replaces the window.
    HVHotKeyField* field = nullptr;
    QLineEdit* other = nullptr;
    RecordingDelegate delegate;
};

void TestHotKeyField::initTestCase() {
    environment = std::make_unique<TestEnvironment>();
    auto keymap = std::make_shared<FakeKeymapBackend>();
    keymap->layout = fakeUSLayout();
    KeyboardLayout::setSharedBackend(keymap);
    hotKeys = std::make_shared<FakeHotKeyBackend>();
    HotKeyManager::setBackend(hotKeys);
}

void TestHotKeyField::cleanupTestCase() {
    // The field goes first, while both backends are still installed; the rest is undone in the
    // reverse order of initTestCase.
    window.reset();
    HotKeyManager::setBackend(nullptr);
    KeyboardLayout::setSharedBackend(nullptr);
    environment.reset();
}

void TestHotKeyField::init() {
    // The assignment also deletes the previous test's window and its field, before the delegate
    // they point to is reset below.
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    field = new HVHotKeyField(window.get());
    other = new QLineEdit(window.get());
    layout->addWidget(field);
    layout->addWidget(other);
    // Assigning in place empties the log and the hook but keeps the delegate's address.
    delegate = RecordingDelegate();
    field->setDelegate(&delegate);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // A widget gets the keyboard focus only in the active window, and the focus tests rely on
    // that.
    QApplication::setActiveWindow(window.get());
}

void TestHotKeyField::displayText_data() {
    QTest::addColumn<quint64>("modifiers");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QString>("text");
    // Symbols come out in the fixed order ⌃⇧⌥⌘, whatever the order of the flags here, followed by
    // a space and the key in upper case.
    QTest::newRow("shift command k") << (command | shift) << "k" << false << "⇧⌘ K";
    QTest::newRow("option control F5") << (option | control) << "F5" << false << "⌃⌥ F5";
    QTest::newRow("all four") << (command | shift | option | control) << "a" << false << "⌃⇧⌥⌘ A";
    // The space before the key stays even without modifiers, hence " A".
    QTest::newRow("key alone") << quint64(0) << "a" << false << " A";
    QTest::newRow("modifiers alone") << (control | command) << "" << true << "⌃⌘";
    QTest::newRow("nothing, recording") << quint64(0) << "" << true << "???";
    QTest::newRow("nothing") << quint64(0) << "" << false << "HotKey";
    QTest::newRow("caps lock and fn hidden")
        << (quint64(0x10000) | quint64(0x800000) | command) << "k" << false << "⌘ K";
    // Hidden bits must be dropped before deciding that nothing is set: 0x10000 alone still gives
    // the "HotKey" placeholder.
    QTest::newRow("only hidden bits") << quint64(0x10000) << "" << false << "HotKey";
}

void TestHotKeyField::displayText() {
    QFETCH(quint64, modifiers);
    QFETCH(QString, key);
    QFETCH(bool, recording);
    QFETCH(QString, text);
    QCOMPARE(HVHotKeyField::displayText(modifiers, key, recording), text);
    // Setting the key and modifiers does not start a recording, so rows that expect the recording
    // text can be checked only through the static function above.
    if (!recording) {
        // Setting them shows it and tells the delegate nothing.
        field->setKey(key);
        field->setModifiers(modifiers);
        QCOMPARE(field->textField()->text(), text);
        QVERIFY(delegate.calls.isEmpty());
    }
}

void TestHotKeyField::appearance() {
    QCOMPARE(field->sizeHint().width() >= 100, true);
    QCOMPARE(field->resetButton()->size(), QSize(20, 20));
    // Clicks on the label must fall through to the field, or the middle of the field could not
    // start a recording.
    QVERIFY(field->textField()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(field->textField()->alignment(), Qt::AlignCenter);
    QCOMPARE(field->textField()->text(), QStringLiteral("HotKey"));
    QVERIFY(field->focusPolicy() & Qt::ClickFocus);
}

void TestHotKeyField::recordingAKey() {
    field->setKey("a");
    field->setModifiers(control);
    // A click on the label is a click on the field.
    QTest::mouseClick(field, Qt::LeftButton, {}, field->textField()->geometry().center());
    QVERIFY(field->isRecording());
    QCOMPARE(field->textField()->text(), QStringLiteral("???"));
    QVERIFY(!field->resetButton()->isEnabled());
    QCOMPARE(delegate.calls, QStringList{"clear:???"});
    // The application's hot keys are suspended while recording.
    QVERIFY(HotKeyManager::isSuspended());
    QCOMPARE(QWidget::keyboardGrabber(), field);

    QTest::keyPress(field, Qt::Key_Shift);
    QCOMPARE(field->textField()->text(), QStringLiteral("⇧"));
    QTest::keyPress(field, Qt::Key_Meta, Qt::ShiftModifier);
    QCOMPARE(field->textField()->text(), QStringLiteral("⇧⌘"));
    // The event text is "K", yet "k" is stored, because the key text is looked up from key code 40
    // in the keyboard layout.
    pressKey(field, Qt::Key_K, "K", 40, Qt::ShiftModifier | Qt::MetaModifier);
    QVERIFY(!field->isRecording());
    QCOMPARE(field->key(), QStringLiteral("k")); // the key text without modifiers
    QCOMPARE(field->modifiers(), shift | command);
    QCOMPARE(field->textField()->text(), QStringLiteral("⇧⌘ K"));
    QCOMPARE(delegate.calls, (QStringList{"clear:???", "record:⇧⌘ K"}));
    QVERIFY(field->resetButton()->isEnabled());
    QVERIFY(!HotKeyManager::isSuspended());
    QVERIFY(QWidget::keyboardGrabber() == nullptr);
    // Grab and focus are separate in Qt, so the end of a recording has to give up both.
    QVERIFY(!field->hasFocus());
}

void TestHotKeyField::escapeRestoresTheDisplay() {
    field->setKey("s");
    field->setModifiers(option | command);
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(field->isRecording());
    QTest::keyPress(field, Qt::Key_Control);
    QCOMPARE(field->textField()->text(), QStringLiteral("⌃"));
    // QTest sends no native scan code, so this Escape can be recognised only by its Qt key; the
    // later one carries only the key code.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!field->isRecording());
    QCOMPARE(field->key(), QStringLiteral("s"));
    // The ⌃ pressed during the recording is discarded and the earlier ⌥⌘ comes back.
    QCOMPARE(field->modifiers(), option | command);
    QCOMPARE(field->textField()->text(), QStringLiteral("⌥⌘ S"));
    // No record: Escape can never be recorded.
    QCOMPARE(delegate.calls, (QStringList{"clear:???", "cancel:⌥⌘ S"}));
    QVERIFY(!HotKeyManager::isSuspended());
    // Escape by its key code alone also cancels.
    QTest::mouseClick(field, Qt::LeftButton);
    pressKey(field, Qt::Key_unknown, QString(), HVHotKeyField::escapeKeyCode);
    QVERIFY(!field->isRecording());
    QCOMPARE(field->textField()->text(), QStringLiteral("⌥⌘ S"));
}

void TestHotKeyField::losingTheApplicationFocusCancels() {
    field->setKey("5");
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(field->isRecording());
    // Emitting the signal by hand stands for the user switching to another application.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    QVERIFY(!field->isRecording());
    QCOMPARE(field->textField()->text(), QStringLiteral(" 5"));
    QCOMPARE(delegate.calls, (QStringList{"clear:???", "cancel: 5"}));
    QVERIFY(!HotKeyManager::isSuspended());
}

void TestHotKeyField::keysWithoutTextAndMouseClicksDoNotEndIt() {
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(field->isRecording());
    // Caps lock (key code 57) has no key text; a key the layout does not know has none either.
    pressKey(field, Qt::Key_CapsLock, QString(), 57);
    // The event does carry the text "q", but only the layout lookup counts, so the recording goes
    // on.
    pressKey(field, Qt::Key_Q, "q", 12);
    // A key without a key code at all.
    QTest::keyClick(field, Qt::Key_A);
    QVERIFY(field->isRecording());
    QTest::mouseClick(other, Qt::LeftButton);
    QTest::mouseClick(field, Qt::RightButton);
    QVERIFY(field->isRecording());
    QCOMPARE(QWidget::keyboardGrabber(), field);
    pressKey(field, Qt::Key_Z, "z", 6);
    QVERIFY(!field->isRecording());
    QCOMPARE(field->textField()->text(), QStringLiteral(" Z"));
    // A single "clear" shows that none of the clicks in between restarted the recording.
    QCOMPARE(delegate.calls, (QStringList{"clear:???", "record: Z"}));
    // The typing went nowhere else.
    QCOMPARE(other->text(), QString());
}

void TestHotKeyField::modifiersComeFromTheLastChange() {
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyPress(field, Qt::Key_Control);
    QTest::keyPress(field, Qt::Key_Alt, Qt::ControlModifier);
    QCOMPARE(field->modifiers(), control | option);
    // (QTest would release the other modifiers too.)
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(field, &release);
    QCOMPARE(field->modifiers(), option);
    QCOMPARE(field->textField()->text(), QStringLiteral("⌥"));
    // The key event's own modifiers do not count: only modifier changes do.
    pressKey(field, Qt::Key_A, "a", 0, Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(field->modifiers(), option);
    QCOMPARE(field->key(), QStringLiteral("a"));
}

void TestHotKeyField::resetClearsTheHotKey() {
    field->setKey("k");
    field->setModifiers(command);
    QTest::mouseClick(field->resetButton(), Qt::LeftButton);
    QCOMPARE(field->key(), QString());
    QCOMPARE(field->modifiers(), quint64(0));
    QCOMPARE(field->textField()->text(), QStringLiteral("HotKey"));
    QCOMPARE(delegate.calls, QStringList{"clear:HotKey"});
    QVERIFY(!field->isRecording());
}

void TestHotKeyField::disabledFieldDoesNothing() {
    field->setKey("k");
    field->setEnabled(false);
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(!field->isRecording());
    // Qt gives no focus to a disabled widget, so the keyboard cannot start a recording either.
    field->setFocus();
    QVERIFY(!field->hasFocus());
    QCOMPARE(field->textField()->text(), QStringLiteral(" K"));
    QVERIFY(delegate.calls.isEmpty());
}

void TestHotKeyField::keyboardStartsARecording() {
    field->setFocus();
    // Focus may arrive only after events are processed, so this polls instead of checking once.
    QTRY_VERIFY(field->hasFocus());
    // The space that starts the recording is not itself recorded; the field waits for the next
    // key.
    QTest::keyClick(field, Qt::Key_Space);
    QVERIFY(field->isRecording());
    pressKey(field, Qt::Key_S, "s", 1);
    QCOMPARE(field->textField()->text(), QStringLiteral(" S"));
    QCOMPARE(delegate.calls, (QStringList{"clear:???", "record: S"}));
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestHotKeyField)
#include "tst_hotkeyfield.moc"
