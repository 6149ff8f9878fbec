// The editor pane's notice under the hot-key field, with the session's hot-key facility set by
// the test: what to bind in the desktop's settings without the portal, the desktop's own
// dialog with it, nothing where hot keys just work.
#include "../hotkeys/FakeHotKeyBackend.h"
#include "../library/TestEnvironment.h"
#include "EditScriptViewController.h"
#include "GlobalHotKeysAvailability.h"
#include "HotKeyManager.h"
#include "Script.h"
#include "ScriptsManager.h"
#include "UnavailableHotKeyBackend.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using Facility = GlobalHotKeysAvailability::Facility;
Q_DECLARE_METATYPE(Facility)

class TestPortalHotKeyNotice : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> environment;

    // Puts in the back-end and the facility that the platform would have chosen.
    static void force(Facility facility, bool wayland) {
        if (facility == Facility::none) {
            HotKeyManager::setBackend(std::make_shared<UnavailableHotKeyBackend>(
                QStringLiteral("there is no X11 connection")));
        } else {
            HotKeyManager::setBackend(std::make_shared<FakeHotKeyBackend>());
        }
        GlobalHotKeysAvailability::noteFacility(
            facility, wayland,
            facility == Facility::none ? QStringLiteral("there is no X11 connection") : QString());
    }

private slots:
    void initTestCase() { environment = std::make_unique<TestEnvironment>(); }
    void cleanup() {
        HotKeyManager::setBackend(nullptr);
        GlobalHotKeysAvailability::noteFacility(Facility::undecided, false);
    }
    void cleanupTestCase() { environment.reset(); }

    void notice_data() {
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
        QApplication::clipboard()->clear();
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), command);

        // The command follows the script's name as it is typed.
        pane.nameTextField()->setFocus();
        pane.nameTextField()->selectAll();
        QTest::keyClicks(pane.nameTextField(), QStringLiteral("Sync"));
        QCOMPARE(script->name(), QStringLiteral("Sync"));
        QCOMPARE(commandLabel->text(), QStringLiteral("tarnwick run Sync"));
    }
};

QTEST_MAIN(TestPortalHotKeyNotice)
#include "tst_portalhotkeynotice.moc"
