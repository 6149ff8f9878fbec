// The platform's choice of the hot-key facility in a real X session (Xvfb) and a session bus,
// with the Wayland session told by the environment and the portal double standing in for the
// desktop's portal.
#include "AppHotKeyManager.h"
#include "CapturingLogger.h"
#include "GlobalHotKeysAvailability.h"
#include "HotKeyManager.h"
#include "HotKeyPlatform.h"
#include "KeyboardLayout.h"
#include "ModifierFlags.h"
#include "PortalDoubleProcess.h"
#include "PortalHotKeyBackend.h"
#include "Script.h"
#include "ScriptsManager.h"
#include "UserDefaults.h"
#include "X11HotKeyBackend.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The portal test expects this mask to reach the desktop as "SHIFT+LOGO+k", so command becomes
// LOGO there.
constexpr std::uint64_t commandShift = ModifierFlags::command | ModifierFlags::shift;

// Changes the environment of the whole process, so call it before
// HotKeyPlatform::makeHotKeyBackend(), whose choice the tests check against these values. A null
// waylandDisplay removes the variable, so that a value set by an earlier test cannot leak into the
// next one.
void setSession(const char* type, const char* waylandDisplay) {
    qputenv("XDG_SESSION_TYPE", type);
    if (waylandDisplay) {
        qputenv("WAYLAND_DISPLAY", waylandDisplay);
    } else {
        qunsetenv("WAYLAND_DISPLAY");
    }
}

} // namespace

// Each test sets the session, makes a backend and checks what was chosen. The temporary home and
// the one script are shared by all of them, while the installed backend and the noted facility are
// global state that cleanup() puts back.
class TestPortalSelection : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    ScriptPtr backup;

private slots:
    void initTestCase() {
        // Qt itself must be talking to X: the Wayland sessions below exist only in environment
        // variables.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(home.isValid());
        // The XDG directories are redirected before the defaults are reset and before any path is
        // asked for, so that settings and bindings land in the temporary home and not in the
        // user's own.
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        UserDefaults::resetStandard();
        QString dataDirectory = *AppHotKeyManager::filePath();
        // Cuts the file name and the separator before it, leaving the directory: a name of 9
        // characters takes 10 off the path.
        dataDirectory.chop(int(qstrlen(AppHotKeyManager::fileName)) + 1);
        QVERIFY(QDir().mkpath(dataDirectory));
        backup =
            Script::create(QStringLiteral("Backup home"), QStringLiteral("#!/bin/sh\n"), false);
        // The script goes into the shared manager because later checks hand over only its id or
        // its name, yet expect answers that depend on the script itself.
        ScriptsManager::shared().insert({backup}, 0);
        KeyboardLayout::setSharedBackend(HotKeyPlatform::makeKeymapBackend());
        QVERIFY(!KeyboardLayout::shared().keyCodesMapping().empty());
    }
    // Runs after every test function and every data row, also when a check failed midway. The
    // facility needs its own reset because making a backend already records it, before
    // setBackend() is called.
    void cleanup() {
        HotKeyManager::setBackend(nullptr);
        GlobalHotKeysAvailability::noteFacility(GlobalHotKeysAvailability::Facility::undecided,
                                                false);
    }
    void cleanupTestCase() { HotKeyManager::setBackend(nullptr); }

    void x11Session() {
        PortalDoubleProcess portal; // present, but an X11 session does not ask it
        QVERIFY(portal.isStarted());
        setSession("x11", nullptr);
        const auto backend = HotKeyPlatform::makeHotKeyBackend();
        QVERIFY(std::dynamic_pointer_cast<X11HotKeyBackend>(backend));
        QVERIFY(backend->isAvailable());
        QCOMPARE(GlobalHotKeysAvailability::facility(), GlobalHotKeysAvailability::Facility::x11);
        // No call of any name may be recorded: choosing X11 must not even query the portal.
        QCOMPARE(portal.calls().size(), 0);
        HotKeyManager::setBackend(backend);
        const auto answer = GlobalHotKeysAvailability::forScript(backup->name());
        QCOMPARE(answer.kind, GlobalHotKeysAvailability::Kind::available);
        QVERIFY(answer.message.isEmpty());
    }

    // Through XWayland too: the portal, not a grab that sees keys only in XWayland windows.
    void waylandWithPortal() {
        // The double has to be on the bus before the backend is made, since the facility is
        // settled by then.
        PortalDoubleProcess portal;
        QVERIFY(portal.isStarted());
        setSession("wayland", "wayland-test");
        HotKeyManager::setBackend(HotKeyPlatform::makeHotKeyBackend());
        // The pointer form of the cast gives null for another backend type, which the next check
        // reports. The pointer does not own the backend; it stays valid only while this backend is
        // installed.
        auto* backend = dynamic_cast<PortalHotKeyBackend*>(&HotKeyManager::backend());
        QVERIFY(backend);
        QCOMPARE(GlobalHotKeysAvailability::facility(),
                 GlobalHotKeysAvailability::Facility::desktopPortal);
        // The spy is connected before the registration that leads to the signal, so no emission is
        // missed.
        QSignalSpy bound(backend, &PortalHotKeyBackend::shortcutsBound);
        HotKeyManager::installHandler();
        QVERIFY(HotKeyManager::registerHotKey(backup->id(), "k", commandShift, {}));
        // wait() runs the event loop for up to five seconds and counts only signals that arrive
        // meanwhile, so the answer has to come asynchronously, after registerHotKey() has
        // returned.
        QVERIFY(bound.wait(5000));
        QVERIFY(bound.front().at(0).toBool());
        const auto binds = portal.calls(QStringLiteral("BindShortcuts"));
        QCOMPARE(binds.size(), 1);
        const auto shortcut = binds.front().value("shortcuts").toArray().at(0).toObject();
        QCOMPARE(shortcut.value("id").toString(), backup->id());
        // Registration passed only the id, so the name shown to the user has to be looked up from
        // the script.
        QCOMPARE(shortcut.value("description").toString(), QStringLiteral("Backup home"));
        QCOMPARE(shortcut.value("preferred_trigger").toString(), QStringLiteral("SHIFT+LOGO+k"));
        const auto answer = GlobalHotKeysAvailability::forScript(backup->name());
        QCOMPARE(answer.kind, GlobalHotKeysAvailability::Kind::availableThroughDesktop);
        QVERIFY(!answer.message.isEmpty());
    }

    void waylandWithoutPortal_data() {
        QTest::addColumn<bool>("portalWithoutShortcuts");
        QTest::newRow("no portal") << false;
        QTest::newRow("portal without global shortcuts") << true;
    }
    // One clear error record; bindings are still stored; the field tells what to do instead.
    void waylandWithoutPortal() {
        QFETCH(bool, portalWithoutShortcuts);
        // Stays null in the first row; in the second it keeps the double running until the test
        // function ends.
        std::unique_ptr<PortalDoubleProcess> portal;
        if (portalWithoutShortcuts) {
            portal = std::make_unique<PortalDoubleProcess>(
                QStringList{QStringLiteral("--version"), QStringLiteral("0")});
            QVERIFY(portal->isStarted());
        }
        setSession("wayland", "wayland-test");
        HotKeyManager::setBackend(HotKeyPlatform::makeHotKeyBackend());
        // Without this the second row would load the binding stored by the first, and the
        // missing-file record expected below would not appear.
        QFile::remove(*AppHotKeyManager::filePath());
        // Capture starts after the backend is made and before the manager exists, so the counts
        // below cover the manager's loading and handler installation.
        ScopedLogCapture capture(LogLevel::error);
        {
            // The block ends the manager's life before the file is read, so the check sees what
            // really stays on disk.
            AppHotKeyManager manager;
            QVERIFY(!HotKeyManager::isAvailable());
            QCOMPARE(GlobalHotKeysAvailability::facility(),
                     GlobalHotKeysAvailability::Facility::none);
            manager.addHotKey(backup->id(), "k", commandShift);
            QCOMPARE(manager.registeredHotKeys().size(), std::size_t(1));
        }
        QFile file(*AppHotKeyManager::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(backup->id().toUtf8()));
        // The first launch's missing file, and the lack of hot keys once.
        const QStringList errors = capture->errors();
        QCOMPARE(errors.filter("load()").size(), 1);
        // The negative lookahead keeps the records that do not begin with "load()", so one
        // starting "unable to install" stays and the missing-file one drops out.
        const QStringList others =
            QStringList(errors).filter(QRegularExpression("^(?!load\\(\\))"));
        QCOMPARE(others.size(), 1);
        QVERIFY2(others.front().contains("unable to install event key handler") &&
                     others.front().contains("org.freedesktop.portal.GlobalShortcuts"),
                 qPrintable(others.front()));

        const auto answer = GlobalHotKeysAvailability::forScript(backup->name());
        QCOMPARE(answer.kind, GlobalHotKeysAvailability::Kind::needsDesktopShortcutSettings);
        // The name holds a space, so it must be quoted for the command to pass it as a single
        // argument.
        QCOMPARE(answer.command, QStringLiteral("tarnwick run 'Backup home'"));
        QVERIFY(answer.message.contains("keyboard shortcut settings"));
    }

    // A program given only an X display (a nested X server) is an X11 program.
    void nestedXServer() {
        // The session type alone does not select the portal: with WAYLAND_DISPLAY unset, X11 is
        // chosen even though the type says wayland.
        setSession("wayland", nullptr);
        const auto backend = HotKeyPlatform::makeHotKeyBackend();
        QVERIFY(std::dynamic_pointer_cast<X11HotKeyBackend>(backend));
    }
};

QTEST_MAIN(TestPortalSelection)
#include "tst_portalselection.moc"
