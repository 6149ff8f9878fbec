// A session without X11 (here Qt's offscreen platform, as on a display without a hot-key
// facility): hot keys are reported unavailable once, bindings stay stored and editable.

#include "AppHotKeyManager.h"
#include "CapturingLogger.h"
#include "HotKeyManager.h"
#include "HotKeyPlatform.h"
#include "KeyboardLayout.h"
#include "ModifierFlags.h"
#include "UserDefaults.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

// Goes through the back-ends that HotKeyPlatform itself picks, so both that choice and the way the
// layers above cope with it are under test.
class TestHotKeysNoDisplay : public QObject {
    Q_OBJECT

    QTemporaryDir home;

private slots:
    void initTestCase() {
        // Everything below depends on this platform, so a run started with another one ends here.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QVERIFY(home.isValid());
        // The directories are redirected before the defaults are reset and before a manager
        // exists, so that paths derived from them fall into the temporary home.
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        UserDefaults::resetStandard();
        // The back-ends that the application picks in this session.
        KeyboardLayout::setSharedBackend(HotKeyPlatform::makeKeymapBackend());
        HotKeyManager::setBackend(HotKeyPlatform::makeHotKeyBackend());
    }

    void keyboardLayoutFromTheKeyboardSettings() {
        // Letters sit on the same keys in the layouts that a test machine may have.
        QCOMPARE(KeyboardLayout::shared().keyCode("a"), std::optional<std::uint16_t>(0));
        QCOMPARE(KeyboardLayout::shared().keyString(1, ModifierFlags::shift),
                 std::optional<QString>("S"));
    }

    void unavailableOnceAndBindingsKept() {
        const QString path = *AppHotKeyManager::filePath();
        {
            // The inner block closes the file, and so flushes it, before the manager is created
            // and loads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"([{"id":"A","key":"k","modifiers":1179648}])");
        }
        ScopedLogCapture capture(LogLevel::error);
        AppHotKeyManager manager;
        QVERIFY(!HotKeyManager::isAvailable());
        QVERIFY(!HotKeyManager::isHandlerInstalled());
        manager.registerHotKeys({"A"});
        manager.addHotKey("B", "s", ModifierFlags::control);
        // The update succeeds and returns the new values although the system cannot take the hot
        // key.
        QCOMPARE(manager.updateHotKey("A", "a", 0),
                 std::optional<HotKeyInfos>(HotKeyInfos{"A", "a", 0}));
        manager.suspendHotKeys();
        manager.resumeHotKeys();
        // Loading, adding, updating, suspending and resuming together leave one record.
        QCOMPARE(capture->errors().size(), 1);
        QVERIFY2(capture->errors().at(0).startsWith(
                     "unable to install event key handler: the display platform “offscreen” has "
                     "no global hot keys"),
                 qPrintable(capture->errors().at(0)));
        // Changes may still be waiting to be written, so they are flushed before the file is read.
        manager.flushSaves();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // B was added later but stands first. Its 262144 is the control flag, and A carries the
        // updated key and modifiers.
        QCOMPARE(
            file.readAll(),
            QByteArray(
                R"([{"id":"B","key":"s","modifiers":262144},{"id":"A","key":"a","modifiers":0}])"));
        manager.removeHotKey("B");
        QCOMPARE(manager.registeredHotKeys(), (std::vector<RegisteredHotKey>{{"A", "a", 0}}));
    }
};

QTEST_MAIN(TestHotKeysNoDisplay)
#include "tst_hotkeysnodisplay.moc"
