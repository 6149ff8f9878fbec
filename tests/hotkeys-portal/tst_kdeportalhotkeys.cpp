// Hot keys through the desktop's real shortcut stack: xdg-desktop-portal with its KDE back-end
// on kglobalaccel, which grabs keys on a private X display (run under support/with-sway.sh
// --portal, which names that display in TARNWICK_SHORTCUT_DISPLAY).

#include "CapturingLogger.h"
#include "HotKeyDescriptions.h"
#include "HotKeyManager.h"
#include "KeyboardLayout.h"
#include "ModifierFlags.h"
#include "PortalHotKeyBackend.h"
#include "Script.h"
#include "ScriptsManager.h"
#include "UserDefaults.h"
#include "XkbRulesKeymapBackend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr std::uint64_t commandShift = ModifierFlags::command | ModifierFlags::shift;
constexpr const char* kglobalaccel = "org.kde.kglobalaccel";

std::shared_ptr<PortalHotKeyBackend> makeBackend(const QDBusConnection& bus) {
    auto backend = std::make_shared<PortalHotKeyBackend>(bus);
    backend->setDescriber([](HotKeyBackend::HotKeyID id) {
        const auto description = describeHotKey(id.id);
        return description ? PortalHotKeyBackend::ShortcutInfo{description->identifier,
                                                               description->description,
                                                               description->keyText}
                           : PortalHotKeyBackend::ShortcutInfo{};
    });
    return backend;
}

QDBusMessage callKGlobalAccel(const QString& path, const QString& interface, const QString& method,
                              const QVariantList& arguments = {}) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kglobalaccel), path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
}

// A real key press on kglobalaccel's display.
bool pressOnShortcutDisplay(const QString& keys) {
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"),
                       QString::fromLocal8Bit(qgetenv("TARNWICK_SHORTCUT_DISPLAY")));
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

} // namespace

class TestKdePortalHotKeys : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    ScriptPtr backup;
    QStringList started;

    HotKeyManager::Handler starter() {
        return [this](const QString& id, HotKeyManager::State state) {
            if (state == HotKeyManager::State::down) {
                started << id;
            }
        };
    }

    static bool waitForBind(QSignalSpy& spy) {
        if (spy.isEmpty() && !spy.wait(10000)) {
            return false;
        }
        return spy.takeFirst().at(0).toBool();
    }

    static const PortalHotKeyBackend::BoundShortcut* boundOf(const PortalHotKeyBackend& backend,
                                                             const QString& id) {
        for (const auto& shortcut : backend.boundShortcuts()) {
            if (shortcut.shortcutId == id) {
                return &shortcut;
            }
        }
        return nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY2(!qgetenv("TARNWICK_SHORTCUT_DISPLAY").isEmpty(),
                 "run under tests/support/with-sway.sh --portal");
        QVERIFY(home.isValid());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        UserDefaults::resetStandard();
        KeyboardLayout::setSharedBackend(std::make_shared<XkbRulesKeymapBackend>(
            XkbRulesKeymapBackend::Names{"evdev", "pc105", "us", "", ""}));
        backup =
            Script::create(QStringLiteral("Backup home"), QStringLiteral("#!/bin/sh\n"), false);
        ScriptsManager::shared().insert({backup}, 0);
        QCOMPARE(PortalHotKeyBackend::portalVersion(QDBusConnection::sessionBus()),
                 std::optional<std::uint32_t>(1));
    }
    void cleanupTestCase() {
        HotKeyManager::setBackend(nullptr);
        KeyboardLayout::setSharedBackend(nullptr);
    }

    // The shortcut is registered with the desktop under its preferred trigger; each real press
    // starts the script once; a key that the user gives it in the desktop's settings is
    // reported, and kept across a restart (a new bus connection, as a new process has).
    void realPressesStartTheScript() {
        started.clear();
        auto backend = makeBackend(QDBusConnection::sessionBus());
        HotKeyManager::setBackend(backend);
        QSignalSpy bound(backend.get(), &PortalHotKeyBackend::shortcutsBound);
        HotKeyManager::installHandler();
        QVERIFY(HotKeyManager::registerHotKey(backup->id(), "t", commandShift, starter()));
        QVERIFY(waitForBind(bound));
        const auto* shortcut = boundOf(*backend, backup->id());
        QVERIFY(shortcut);
        QVERIFY(shortcut->listed);
        QVERIFY(shortcut->assigned);
        QCOMPARE(shortcut->triggerDescription, QStringLiteral("Meta+Shift+T"));

        for (int press = 1; press <= 3; ++press) {
            QVERIFY(pressOnShortcutDisplay(QStringLiteral("super+shift+t")));
            QTRY_COMPARE_WITH_TIMEOUT(started.size(), press, 10000);
        }
        QCOMPARE(started, QStringList(3, backup->id()));

        // The user gives the shortcut another key in the desktop's settings.
        const QDBusMessage components =
            callKGlobalAccel("/kglobalaccel", "org.kde.KGlobalAccel", "allComponents");
        QCOMPARE(components.type(), QDBusMessage::ReplyMessage);
        QString component;
        for (const auto& path : qdbus_cast<QList<QDBusObjectPath>>(components.arguments().at(0))) {
            if (path.path().contains(QLatin1String(PortalHotKeyBackend::sessionToken))) {
                component = path.path();
            }
        }
        QVERIFY2(!component.isEmpty(), "no kglobalaccel component named after the session");
        const QDBusMessage name = callKGlobalAccel(
            component, "org.freedesktop.DBus.Properties", "Get",
            {QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("uniqueName")});
        const QString componentName =
            name.arguments().value(0).value<QDBusVariant>().variant().toString();
        QVERIFY(!componentName.isEmpty());
        // Qt 5 key codes: Meta and Shift with Y.
        const int metaShiftY = 0x10000000 | 0x02000000 | 0x59;
        QSignalSpy changed(backend.get(), &PortalHotKeyBackend::shortcutsChanged);
        const QDBusMessage set = callKGlobalAccel(
            "/kglobalaccel", "org.kde.KGlobalAccel", "setForeignShortcut",
            {QStringList{componentName, backup->id(), componentName, "Backup home"},
             QVariant::fromValue(QList<int>{metaShiftY})});
        QVERIFY2(set.type() == QDBusMessage::ReplyMessage, qPrintable(set.errorMessage()));
        // The call that changes another program's shortcut, as the desktop's settings do:
        // kglobalaccel tells the owner, the portal sends ShortcutsChanged, and the new key is
        // reported at once. (kglobalaccel's setShortcut, which a program uses for its own
        // shortcuts, tells nobody, and the portal's ListShortcuts keeps answering the
        // session's first list.)
        QVERIFY(changed.wait(10000));
        QCOMPARE(boundOf(*backend, backup->id())->triggerDescription,
                 QStringLiteral("Meta+Shift+Y"));
        QVERIFY(pressOnShortcutDisplay(QStringLiteral("super+shift+y")));
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 4, 10000);

        // Invoked without a key (as from the desktop's settings): Activated alone. The next
        // real press still starts the script.
        const QDBusMessage invoked = callKGlobalAccel(component, "org.kde.kglobalaccel.Component",
                                                      "invokeShortcut", {backup->id()});
        QVERIFY2(invoked.type() == QDBusMessage::ReplyMessage, qPrintable(invoked.errorMessage()));
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 5, 10000);
        // Past the repeat window: within it an Activated of a shortcut still down is a repeat.
        QTest::qWait(int(PortalHotKeyBackend::repeatWindowMicroseconds / 1000) + 100);
        QVERIFY(pressOnShortcutDisplay(QStringLiteral("super+shift+y")));
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 6, 10000);

        // A restart: the old connection's session ends, a new connection binds anew.
        HotKeyManager::setBackend(nullptr);
        backend.reset();
        auto again =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("restarted"));
        QVERIFY(again.isConnected());
        auto restarted = makeBackend(again);
        HotKeyManager::setBackend(restarted);
        QSignalSpy reboundSpy(restarted.get(), &PortalHotKeyBackend::shortcutsBound);
        HotKeyManager::installHandler();
        QVERIFY(HotKeyManager::registerHotKey(backup->id(), "t", commandShift, starter()));
        QVERIFY(waitForBind(reboundSpy));
        const auto* kept = boundOf(*restarted, backup->id());
        QVERIFY(kept);
        QVERIFY(kept->assigned);
        QCOMPARE(kept->triggerDescription, QStringLiteral("Meta+Shift+Y"));
        QVERIFY(pressOnShortcutDisplay(QStringLiteral("super+shift+y")));
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 7, 10000);
        QCOMPARE(started, QStringList(7, backup->id()));
        HotKeyManager::setBackend(nullptr);
        restarted.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("restarted"));
    }
};

QTEST_GUILESS_MAIN(TestKdePortalHotKeys)
#include "tst_kdeportalhotkeys.moc"
