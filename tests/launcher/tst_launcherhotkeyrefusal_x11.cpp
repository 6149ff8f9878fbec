// The quick launcher's hot key against a real X server where another client holds the
// combination: the application's registration is refused, and Settings → General says so under
// the field as the script pane does; the field suggests Super+Space while it has no hot key.
#include "../app/AppTestEnvironment.h"
#include "GeneralPreferences.h"
#include "HVHotKeyField.h"
#include "HVHotKeyFieldDelegate.h"
#include "HotKeyManager.h"
#include "LauncherHotKeyPreference.h"
#include "LauncherHotKeyStatus.h"
#include "TarnwickAppDelegate.h"
#include "UserDefaults.h"
#include "X11Session.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>
#include <xcb/xcb.h>

namespace {

// Super+Shift in the stored flags.
constexpr quint64 superShift = HVHotKeyField::commandFlag | HVHotKeyField::shiftFlag;
// The key codes of J and K in the server's keymap.
constexpr xcb_keycode_t keyJ = 44;
constexpr xcb_keycode_t keyK = 45;

GeneralPreferences* generalPane() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* pane = window->findChild<GeneralPreferences*>()) {
            return pane;
        }
    }
    return nullptr;
}

} // namespace

class TestLauncherHotKeyRefusalX11 : public QObject {
    Q_OBJECT
private slots:
    void refusalIsShownInTheSettings();
};

void TestLauncherHotKeyRefusalX11::refusalIsShownInTheSettings() {
    AppTestEnvironment env;
    env.writeLibrary("[]");
    // Another client holds Super+Shift+J and Super+Shift+K.
    int screen = 0;
    xcb_connection_t* other = xcb_connect(nullptr, &screen);
    QVERIFY(!xcb_connection_has_error(other));
    const auto roots = X11Session::rootWindows(other);
    for (const xcb_keycode_t key : {keyJ, keyK}) {
        xcb_generic_error_t* error = xcb_request_check(
            other, xcb_grab_key_checked(other, 1, roots.at(0), XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT,
                                        key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        QVERIFY(!error);
    }
    LauncherHotKeyPreference::store(LauncherHotKeyPreference::HotKey{"j", superShift});

    TarnwickAppDelegate delegate;
    delegate.trayAvailable = [] { return true; };
    delegate.applicationDidFinishLaunching();
    const QString identifier = QString::fromLatin1(LauncherHotKeyPreference::hotKeyIdentifier);
    QVERIFY(!HotKeyManager::isRegistered(identifier));
    QVERIFY(LauncherHotKeyStatus::shared().refusal());

    delegate.showSettings();
    QTRY_VERIFY(generalPane());
    GeneralPreferences* pane = generalPane();
    HVHotKeyField* field = pane->launcherHotKeyField();
    QLabel* message = pane->launcherHotKeyMessageLabel();
    const QString taken =
        QString::fromUtf8(" could not be set as the hot key: another application already uses "
                          "this combination");
    // Refused at start: kept (the other program may let it go), and said why.
    QVERIFY(!message->isHidden());
    QCOMPARE(message->text(), QString::fromUtf8("⇧⌘ J") + taken);
    QCOMPARE(field->textField()->text(), QString::fromUtf8("⇧⌘ J"));
    QCOMPARE(LauncherHotKeyPreference::stored()->key, QString("j"));

    // A combination just recorded that is refused is not kept, as a script's is not.
    field->setModifiers(superShift);
    field->setKey("k");
    field->delegate()->hotKeyFieldDidRecord(field);
    QVERIFY(!message->isHidden());
    QCOMPARE(message->text(), QString::fromUtf8("⇧⌘ K") + taken);
    QVERIFY(!LauncherHotKeyPreference::stored());
    QVERIFY(!UserDefaults::standard().contains(LauncherHotKeyPreference::key));
    // Empty, the field suggests a combination.
    QCOMPARE(field->textField()->text(), QString("e.g. Super+Space"));
    QCOMPARE(field->textField()->foregroundRole(), QPalette::PlaceholderText);
    // With TARNWICK_SCREENSHOT_DIR set, the pane with the line is kept, to be looked at.
    if (const QString keep = qEnvironmentVariable("TARNWICK_SCREENSHOT_DIR"); !keep.isEmpty()) {
        QTRY_VERIFY(pane->window()->isVisible());
        QVERIFY(pane->window()->grab().save(keep + "/settings-general-launcher-refused.png"));
    }

    // With the other client gone, a recorded combination works and the line goes.
    xcb_disconnect(other);
    field->setModifiers(superShift);
    field->setKey("k");
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            field->delegate()->hotKeyFieldDidRecord(field);
            return HotKeyManager::isRegistered(identifier);
        }(),
        5000);
    QVERIFY(message->isHidden());
    QCOMPARE(LauncherHotKeyPreference::stored()->key, QString("k"));
    QCOMPARE(field->textField()->text(), QString::fromUtf8("⇧⌘ K"));
    QCOMPARE(field->textField()->foregroundRole(), QPalette::WindowText);
}

QTEST_MAIN(TestLauncherHotKeyRefusalX11)
#include "tst_launcherhotkeyrefusal_x11.moc"
