// A real Wayland session without the desktop portal (run under support/with-sway.sh): the
// platform finds no global hot-key facility, says why, and the editor pane's hot-key notice
// shows the `tarnwick run` command to bind in the desktop's keyboard shortcut settings.
#include "CapturingLogger.h"
#include "EditScriptViewController.h"
#include "GlobalHotKeysAvailability.h"
#include "HotKeyManager.h"
#include "HotKeyPlatform.h"
#include "KeyboardLayout.h"
#include "Script.h"
#include "ScriptsManager.h"
#include "TestEnvironment.h"
#include "UnavailableHotKeyBackend.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// The backends are installed once for the whole run, and the test then follows the lack of a
// facility from the log record through to the widgets of the editor pane.
class TestWaylandHotKeyNotice : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> environment;

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        // Set up before the backends are made, and released in cleanupTestCase() only after the
        // hot-key backend has been dropped.
        environment = std::make_unique<TestEnvironment>();
        KeyboardLayout::setSharedBackend(HotKeyPlatform::makeKeymapBackend());
        HotKeyManager::setBackend(HotKeyPlatform::makeHotKeyBackend());
    }
    void cleanupTestCase() {
        HotKeyManager::setBackend(nullptr);
        environment.reset();
    }

    void noPortalNotice() {
        // The backend was made earlier, in initTestCase(), so the single error counted below is
        // logged from here on, with installHandler() as the first step.
        ScopedLogCapture capture(LogLevel::all);
        HotKeyManager::installHandler();
        QVERIFY(!HotKeyManager::isAvailable());
        QVERIFY(dynamic_cast<UnavailableHotKeyBackend*>(&HotKeyManager::backend()));
        QCOMPARE(GlobalHotKeysAvailability::facility(), GlobalHotKeysAvailability::Facility::none);
        QVERIFY(GlobalHotKeysAvailability::isWaylandSession());
        // One record says what the desktop lacks.
        const QStringList errors = capture->errors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.front().contains("does not offer org.freedesktop.portal.GlobalShortcuts"),
                 qPrintable(errors.front()));

        // Declared before the pane, which is given a plain pointer to it; locals are destroyed in
        // reverse order, so the pane goes first.
        ScriptsManager manager;
        auto script = Script::create(QStringLiteral("Backup home"), QStringLiteral("ls\n"), false);
        manager.scripts.set({script});
        EditScriptViewController pane(script);
        pane.setScriptsManager(&manager);
        QWidget* window = &pane;
        window->resize(700, 500);
        window->show();
        // isVisible() is true only when a widget and its ancestors are shown, so the visibility
        // checks below need the window up first.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The children are found by object name, so renaming one in the pane gives null here; all
        // three are checked before use.
        auto* text = pane.findChild<QLabel*>(QStringLiteral("hotKeyNoticeLabel"));
        auto* command = pane.findChild<QLabel*>(QStringLiteral("hotKeyCommandLabel"));
        auto* copy = pane.findChild<QPushButton*>(QStringLiteral("copyHotKeyCommandButton"));
        QVERIFY(text && command && copy);
        QVERIFY(text->isVisible());
        QVERIFY2(text->text().contains("offers applications no global hot keys"),
                 qPrintable(text->text()));
        QVERIFY(command->isVisible());
        // The label holds the bare command with the script name quoted because of its space, ready
        // to be pasted into the desktop's settings.
        QCOMPARE(command->text(), QStringLiteral("tarnwick run 'Backup home'"));
        QVERIFY(copy->isVisible());
    }
};

QTEST_MAIN(TestWaylandHotKeyNotice)
#include "tst_waylandhotkeynotice.moc"
