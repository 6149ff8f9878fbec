// The editor pane's notice under the hot-key field, with the session's hot-key facility set by
// the test: what to bind in the desktop's settings without the portal, the desktop's own
// dialog with it, nothing where hot keys just work; and with the portal double on the private
// session bus, what the desktop made of the script's shortcut as it answers.
#include "AppHotKeyManager.h"
#include "EditScriptViewController.h"
#include "FakeHotKeyBackend.h"
#include "GlobalHotKeysAvailability.h"
#include "HotKeyManager.h"
#include "HotKeyPlatform.h"
#include "KeyboardLayout.h"
#include "ModifierFlags.h"
#include "PortalDoubleProcess.h"
#include "PortalHotKeyBackend.h"
#include "Script.h"
#include "ScriptsManager.h"
#include "TestEnvironment.h"
#include "UnavailableHotKeyBackend.h"
#include "XkbRulesKeymapBackend.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using Facility = GlobalHotKeysAvailability::Facility;
// QTest keeps table cells as meta-type values; this lets the "facility" column of notice_data()
// hold the enum itself.
Q_DECLARE_METATYPE(Facility)

class TestPortalHotKeyNotice : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> environment;

    // Puts in the back-end and the facility that the platform would have chosen.
    static void force(Facility facility, bool wayland) {
        // The portal facility gets the fake back-end just as X11 does, so the rows of notice()
        // need no portal on the bus; desktopAnswers() is the test that talks to one.
        if (facility == Facility::none) {
            HotKeyManager::setBackend(std::make_shared<UnavailableHotKeyBackend>(
                QStringLiteral("there is no X11 connection")));
        } else {
            HotKeyManager::setBackend(std::make_shared<FakeHotKeyBackend>());
        }
        // Only the missing facility carries a reason. The row "no facility outside Wayland"
        // expects to find that text in the notice.
        GlobalHotKeysAvailability::noteFacility(
            facility, wayland,
            facility == Facility::none ? QStringLiteral("there is no X11 connection") : QString());
    }

private slots:
    void initTestCase() {
        environment = std::make_unique<TestEnvironment>();
        // A named US layout makes the key codes for "k" and "j" independent of the keyboard
        // settings of the machine that runs the test.
        KeyboardLayout::setSharedBackend(std::make_shared<XkbRulesKeymapBackend>(
            XkbRulesKeymapBackend::Names{"evdev", "pc105", "us", "", ""}));
        // Without a keymap the registration in desktopAnswers() could not find its key; checking
        // here makes that cause plain.
        QVERIFY(!KeyboardLayout::shared().keyCodesMapping().empty());
    }
    // Runs after each test function and after each row of a table, also when a check has failed,
    // so that neither back-end nor facility reaches the next one.
    void cleanup() {
        HotKeyManager::setBackend(nullptr);
        GlobalHotKeysAvailability::noteFacility(Facility::undecided, false);
    }
    void cleanupTestCase() {
        // The process-wide back-ends go first and the environment last, so that it outlasts what
        // was set up inside it.
        HotKeyManager::setBackend(nullptr);
        KeyboardLayout::setSharedBackend(nullptr);
        environment.reset();
    }

    void notice_data() {
        // "says" is a fragment looked for in the notice, not its whole text. An empty "command"
        // means that both the command label and the copy button must be hidden.
        QTest::addColumn<Facility>("facility");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("command");
        QTest::newRow("Wayland without the portal")
            << Facility::none << true << true << "keyboard shortcut settings"
            << "tarnwick run 'Backup home'";
        QTest::newRow("Wayland with the portal")
            << Facility::desktopPortal << true << true << "confirm or change"
            << "";
        QTest::newRow("X11") << Facility::x11 << false << false << ""
                             << "";
        QTest::newRow("no facility outside Wayland")
            << Facility::none << false << true << "unavailable in this session: there is no X11"
            << "";
    }
    void notice() {
        QFETCH(Facility, facility);
        QFETCH(bool, wayland);
        QFETCH(bool, shown);
        QFETCH(QString, says);
        QFETCH(QString, command);
        // The facility has to be in place before the pane is made, since the notice is read below
        // without running the event loop.
        force(facility, wayland);
        ScriptsManager manager;
        auto script = Script::create(QStringLiteral("Backup home"), QStringLiteral("ls\n"), false);
        manager.scripts.set({script});
        EditScriptViewController pane(script);
        pane.setScriptsManager(&manager);
        auto* view = pane.findChild<QWidget*>(QStringLiteral("hotKeyNoticeView"));
        auto* text = pane.findChild<QLabel*>(QStringLiteral("hotKeyNoticeLabel"));
        auto* commandLabel = pane.findChild<QLabel*>(QStringLiteral("hotKeyCommandLabel"));
        auto* copy = pane.findChild<QPushButton*>(QStringLiteral("copyHotKeyCommandButton"));
        QVERIFY(view && text && commandLabel && copy);
        // The pane is never shown here, so isVisible() would be false for every child. isHidden()
        // tells whether the widget itself was hidden, which is what the notice decides.
        QCOMPARE(!view->isHidden(), shown);
        if (!shown) {
            return;
        }
        QVERIFY2(text->text().contains(says), qPrintable(text->text()));
        QCOMPARE(!commandLabel->isHidden(), !command.isEmpty());
        QCOMPARE(!copy->isHidden(), !command.isEmpty());
        if (command.isEmpty()) {
            return;
        }
        QCOMPARE(commandLabel->text(), command);
        // Emptied first, so that the text found afterwards can only come from the click.
        QApplication::clipboard()->clear();
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), command);

        // The command follows the script's name as it is typed.
        pane.nameTextField()->setFocus();
        // With everything selected the typing replaces the old name; otherwise "Sync" would be
        // added to "Backup home".
        pane.nameTextField()->selectAll();
        QTest::keyClicks(pane.nameTextField(), QStringLiteral("Sync"));
        QCOMPARE(script->name(), QStringLiteral("Sync"));
        // One plain word needs no quotes, unlike 'Backup home' before.
        QCOMPARE(commandLabel->text(), QStringLiteral("tarnwick run Sync"));
    }

    // A desktop that leaves a new shortcut without a key until the user gives one in its
    // settings, then one that refuses the shortcuts: the notice follows each answer.
    void desktopAnswers() {
        PortalDoubleProcess portal;
        QVERIFY(portal.isStarted());
        // These variables describe a Wayland session, and the portal double is already on the bus,
        // so the platform's own choice should be the portal back-end. The cast below gives null,
        // and the test fails, if it chose another.
        qputenv("XDG_SESSION_TYPE", "wayland");
        qputenv("WAYLAND_DISPLAY", "wayland-test");
        HotKeyManager::setBackend(HotKeyPlatform::makeHotKeyBackend());
        auto* backend = dynamic_cast<PortalHotKeyBackend*>(&HotKeyManager::backend());
        QVERIFY(backend);
        ScriptsManager manager;
        auto script = Script::create(QStringLiteral("Backup home"), QStringLiteral("ls\n"), false);
        manager.scripts.set({script});
        // Told to the double before the hot key is added, so that the very first bind is already
        // answered without a key.
        portal.call(QStringLiteral("SetUnassigned"), {script->id()});
        AppHotKeyManager& bindings = AppHotKeyManager::shared();
        HotKeyManager::installHandler();
        bindings.addHotKey(script->id(), "k", ModifierFlags::command | ModifierFlags::shift);
        QVERIFY(HotKeyManager::isRegistered(script->id()));

        EditScriptViewController pane(script);
        pane.setScriptsManager(&manager);
        auto* view = pane.findChild<QWidget*>(QStringLiteral("hotKeyNoticeView"));
        auto* text = pane.findChild<QLabel*>(QStringLiteral("hotKeyNoticeLabel"));
        QVERIFY(view && text);
        // The answer comes over D-Bus while the event loop runs, so the text is polled and not
        // compared once.
        QTRY_VERIFY_WITH_TIMEOUT(text->text().contains("has not given this shortcut a key"), 5000);
        QVERIFY(text->text().contains("\u201CBackup home\u201D"));
        QVERIFY(!view->isHidden());

        // The user gives it a key in the desktop's settings.
        portal.call(QStringLiteral("AssignTrigger"),
                    {script->id(), QStringLiteral("Shift+Meta+K")});
        // The notice shows the desktop's own wording of the trigger, exactly as the double was
        // given it.
        QTRY_VERIFY_WITH_TIMEOUT(text->text().contains("starts this script with Shift+Meta+K"),
                                 5000);

        // A new combination that the desktop refuses.
        portal.call(QStringLiteral("SetBindAnswer"), {2u});
        // The update itself succeeds: the refusal is only the desktop's later answer to the bind
        // that it causes, and it shows in the notice alone.
        QVERIFY(bindings.updateHotKey(script->id(), "j",
                                      ModifierFlags::command | ModifierFlags::shift));
        QTRY_VERIFY_WITH_TIMEOUT(text->text().contains("did not take"), 5000);
        // The shared manager outlives this test, so its binding is taken out again.
        bindings.removeHotKey(script->id());
    }
};

QTEST_MAIN(TestPortalHotKeyNotice)
#include "tst_portalhotkeynotice.moc"
