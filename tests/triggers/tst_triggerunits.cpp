// The systemd units of "also when Tarnwick is not running" triggers, against a fake systemd1 on
// the test's private session bus that records each call: written, reloaded, enabled, started;
// restarted when changed; stopped, disabled and removed when the trigger goes; a refusal or a
// folder that cannot be made kept to its script; no answer at all disabling the option.
#include "FakeSystemd.h"
#include "ScriptOptionsStore.h"
#include "ScriptsManager.h"
#include "SystemdUnits.h"
#include "SystemdUserManager.h"
#include "TestEnvironment.h"
#include "TriggerUnits.h"
#include "WaitUntil.h"

#include <QDBusConnection>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {

// The fake gets a connection of its own, so calls to it cross the bus as they would to the real
// service. cleanup() closes it by this name.
const QString fakeName = QStringLiteral("fake-systemd");

// The flag alone decides whether a trigger gets units; the rest stays equal, so the tests can
// switch just that. Catching up is on and shows in the timer as Persistent=true.
Trigger nightly(bool outside = true) {
    Trigger trigger;
    trigger.kind = Trigger::Kind::daily;
    trigger.time = QTime(23, 0);
    trigger.weekdays = Trigger::everyDay;
    trigger.catchUp = true;
    trigger.alsoWhenNotRunning = outside;
    return trigger;
}

// A file that cannot be opened reads as empty text, so a check for contained text fails plainly
// when the unit was not written.
QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// A test starts the fake if it wants one, adds scripts, calls makeUnits() and units->start(), and
// waits with settle(). It then compares three things: the files in the unit folder, the calls the
// fake recorded, and what units reports for each script.
class TestTriggerUnits : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<ScriptsManager> scripts;
    std::unique_ptr<ScriptOptionsStore> options;
    std::unique_ptr<FakeSystemd> fake;
    std::unique_ptr<SystemdUserManager> systemd;
    std::unique_ptr<TriggerUnits> units;
    // Counts the settled signals; settle() compares it before and after.
    int rounds = 0;

    ScriptPtr addScript(const QString& name, std::vector<Trigger> triggers) {
        ScriptPtr script = Script::create(name, QStringLiteral("#!/bin/sh\ntrue\n"), false);
        ScriptList list = scripts->scripts.value();
        list.append(script);
        scripts->scripts.set(list);
        setTriggers(script, std::move(triggers));
        return script;
    }
    // Starts from the stored entry and replaces the triggers alone, so other options of the script
    // stay as they are.
    void setTriggers(const ScriptPtr& script, std::vector<Trigger> triggers) {
        ScriptOptions entry = options->options(script->id());
        entry.triggers = std::move(triggers);
        options->setOptions(entry);
    }
    // Lies in the test's own environment. TriggerUnits uses it when makeUnits() is given no
    // folder.
    QString unitFolder() const { return environment->path(".config/systemd/user"); }
    // The file name comes from the script's id and not its name, so two scripts of the same name
    // do not share a unit.
    QString unitPath(const ScriptPtr& script, const char* suffix) const {
        return unitFolder() + QLatin1Char('/') + SystemdUnits::baseName(script->id()) +
               QLatin1String(suffix);
    }
    // The bare unit name, without a folder, as it appears in the recorded calls.
    static QString timer(const ScriptPtr& script) {
        return SystemdUnits::baseName(script->id()) + QStringLiteral(".timer");
    }
    // Not part of init(), because each test first has to decide whether a systemd answers, what it
    // refuses and which scripts exist.
    void makeUnits(const QString& folder = {}) {
        systemd = std::make_unique<SystemdUserManager>(QDBusConnection::sessionBus());
        // The program path only ends up in the text of the service; with a fake systemd nothing
        // starts it.
        units = std::make_unique<TriggerUnits>(*scripts, *options, *systemd,
                                               QStringLiteral("/usr/bin/tarnwick"), folder);
        // Connected before any test calls start(), so the first round is counted too.
        connect(units.get(), &TriggerUnits::settled, this, [this] { ++rounds; });
    }
    // Waits until a round of work has ended after the last change.
    bool settle() {
        // Taken when settle() is called, so a round that ended earlier does not count. It has to
        // be called straight after the change, before the event loop can finish the round it is
        // meant to wait for.
        const int before = rounds;
        return waitUntil([&] { return rounds > before; });
    }

private slots:
    // Creates the fake but does not put it on the bus. A test that wants systemd to answer calls
    // serveOn() itself.
    void init() {
        environment = std::make_unique<TestEnvironment>();
        scripts = std::make_unique<ScriptsManager>();
        options = std::make_unique<ScriptOptionsStore>(environment->path("ScriptOptions.json"));
        fake = std::make_unique<FakeSystemd>();
        rounds = 0;
    }
    void cleanup() {
        // Holds references to the systemd client, the options and the scripts, so it goes before
        // them.
        units.reset();
        systemd.reset();
        // Gives the bus name back. Otherwise connectToBus() would return the old connection under
        // this name, and the test without systemd might still find one.
        QDBusConnection::disconnectFromBus(fakeName);
        fake.reset();
        options.reset();
        scripts.reset();
        environment.reset();
    }

    void installsChangesAndRemoves() {
        QVERIFY(fake->serveOn(QDBusConnection::connectToBus(
            qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), fakeName)));
        const ScriptPtr script = addScript(QStringLiteral("Nightly"), {nightly()});
        // The counterpart: the same trigger without the outside flag must leave no file and no
        // call.
        const ScriptPtr inside = addScript(QStringLiteral("Inside"), {nightly(false)});
        makeUnits();
        units->start();
        QVERIFY(settle());
        QVERIFY(units->isAvailable());
        const QString service = readAll(unitPath(script, ".service"));
        // Each run in a unit of its own, started by systemd-run.
        QVERIFY2(service.contains(QStringLiteral("\nExecStart=\"") +
                                  QStandardPaths::findExecutable("systemd-run") + "\" --user "),
                 qPrintable(service));
        // The newline in the expected text shows that --wait is the last argument, with nothing
        // after it.
        QVERIFY2(service.contains(QStringLiteral(" \"/usr/bin/tarnwick\" run \"") + script->id() +
                                  QStringLiteral("\" --wait\n")),
                 qPrintable(service));
        // The same variable and value that a scheduled run inside the program gets, so a script
        // need not care which of the two started it.
        QVERIFY(service.contains(QStringLiteral("Environment=TARNWICK_TRIGGER=schedule")));
        // Every weekday gives a calendar line without day names. Persistent=true makes systemd
        // make up for a time that passed while the timer was not active.
        QVERIFY(readAll(unitPath(script, ".timer"))
                    .contains(QStringLiteral(
                        "OnCalendar=*-*-* 23:00:00\nAccuracySec=5s\nPersistent=true")));
        QVERIFY(!QFile::exists(unitPath(inside, ".timer")));
        // The order matters: systemd has to reload before it knows the new files. Enabling covers
        // later sessions, starting makes the timer count now. The 0 and 1 are systemd's runtime
        // and force arguments: enabled for good, and replacing existing links.
        QCOMPARE(fake->calls, (QStringList{"Reload", "EnableUnitFiles " + timer(script) + " 0 1",
                                           "StartUnit " + timer(script) + " replace"}));
        QVERIFY(units->isInstalled(script->id()));
        QVERIFY(!units->isInstalled(inside->id()));

        // Cleared before each step, so the next comparison sees the calls of that step alone.
        fake->calls.clear();
        Trigger changed = nightly();
        changed.time = QTime(6, 15);
        setTriggers(script, {changed});
        QVERIFY(settle());
        QVERIFY(readAll(unitPath(script, ".timer"))
                    .contains(QStringLiteral("OnCalendar=*-*-* 06:15:00")));
        // A restart and not a start: starting a timer that is already active does nothing, and it
        // would keep waiting for 23:00.
        QCOMPARE(fake->calls, (QStringList{"Reload", "EnableUnitFiles " + timer(script) + " 0 1",
                                           "RestartUnit " + timer(script) + " replace"}));

        fake->calls.clear();
        // The trigger itself stays; only the flag goes, and that alone must take the units away.
        setTriggers(script, {nightly(false)});
        QVERIFY(settle());
        QVERIFY(!QFile::exists(unitPath(script, ".timer")));
        QVERIFY(!QFile::exists(unitPath(script, ".service")));
        // The timer is stopped and disabled under its name first; the reload comes last, so that
        // systemd forgets the removed files.
        QCOMPARE(fake->calls, (QStringList{"StopUnit " + timer(script) + " replace",
                                           "DisableUnitFiles " + timer(script) + " 0", "Reload"}));
        QVERIFY(!units->isInstalled(script->id()));
    }

    // Changes that touch no unit (another option, a trigger that stays inside) ask systemd
    // nothing.
    void otherChangesAskNothing() {
        QVERIFY(fake->serveOn(QDBusConnection::connectToBus(
            qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), fakeName)));
        const ScriptPtr script = addScript(QStringLiteral("Nightly"), {nightly()});
        makeUnits();
        units->start();
        QVERIFY(settle());
        fake->calls.clear();
        // Another option of a script that has units: the script changes, but the text of its units
        // does not.
        ScriptOptions entry = options->options(script->id());
        entry.environment = QStringList{"A=1"};
        options->setOptions(entry);
        addScript(QStringLiteral("Inside"), {nightly(false)});
        QVERIFY(settle());
        // Not even a reload is expected. A round does run after the changes, but it has to find
        // the files already as they should be.
        QCOMPARE(fake->calls, QStringList());
        QVERIFY(units->isInstalled(script->id()));
    }

    // A unit of the user's with a name like ours is neither replaced nor removed.
    void theUsersOwnUnitsStay() {
        QVERIFY(fake->serveOn(QDBusConnection::connectToBus(
            qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), fakeName)));
        QVERIFY(QDir().mkpath(unitFolder()));
        const QByteArray own = "[Timer]\nOnCalendar=daily\n";
        // Starts like our unit names but belongs to no script, so it stands for what a clean-up of
        // leftover units might take by mistake.
        const QString backup = unitFolder() + QStringLiteral("/tarnwick-backup.timer");
        QFile file(backup);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(own);
        file.close();
        // Created by hand and not with addScript(), because the user's file has to be in place
        // under this script's unit name before the script gets its trigger.
        const ScriptPtr clash = Script::create("Clash", "#!/bin/sh\n", false);
        const QString clashTimer = unitPath(clash, ".timer");
        QFile clashFile(clashTimer);
        QVERIFY(clashFile.open(QIODevice::WriteOnly));
        clashFile.write(own);
        clashFile.close();
        ScriptList list = scripts->scripts.value();
        list.append(clash);
        scripts->scripts.set(list);
        setTriggers(clash, {nightly()});
        makeUnits();
        units->start();
        QVERIFY(settle());
        QCOMPARE(readAll(backup).toUtf8(), own);
        QCOMPARE(readAll(clashTimer).toUtf8(), own);
        // Nothing is half installed: when the timer's name is taken, the service is not written
        // either.
        QVERIFY(!QFile::exists(unitPath(clash, ".service")));
        QVERIFY(!units->isInstalled(clash->id()));
        // The script has to say why it has no units, or the option would look as if it worked.
        QVERIFY2(units->problem(clash->id()).contains(QStringLiteral("unit of your own")),
                 qPrintable(units->problem(clash->id())));
        // The trigger goes: the user's file stays all the same.
        setTriggers(clash, {});
        // Removing the trigger normally deletes the timer file, so this is the step where the
        // user's file would be lost if the name alone decided.
        QVERIFY(settle());
        QCOMPARE(readAll(clashTimer).toUtf8(), own);
        QVERIFY(QFile::exists(backup));
    }

    void aDeletedScriptTakesItsUnits() {
        QVERIFY(fake->serveOn(QDBusConnection::connectToBus(
            qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), fakeName)));
        const ScriptPtr gone = addScript(QStringLiteral("Gone"), {nightly()});
        const ScriptPtr kept = addScript(QStringLiteral("Kept"), {nightly()});
        makeUnits();
        units->start();
        QVERIFY(settle());
        QVERIFY(QFile::exists(unitPath(gone, ".timer")));
        fake->calls.clear();
        ScriptList list = scripts->scripts.value();
        // Only the list entry goes; the test leaves the script's options in the store. The units
        // must therefore follow the list of scripts and not just the stored triggers.
        list.removeOne(gone);
        scripts->scripts.set(list);
        QVERIFY(settle());
        QVERIFY(!QFile::exists(unitPath(gone, ".timer")));
        QVERIFY(!QFile::exists(unitPath(gone, ".service")));
        QVERIFY(QFile::exists(unitPath(kept, ".timer")));
        // The calls name the deleted script's timer alone: the one that is kept is neither stopped
        // nor started again.
        QCOMPARE(fake->calls, (QStringList{"StopUnit " + timer(gone) + " replace",
                                           "DisableUnitFiles " + timer(gone) + " 0", "Reload"}));
        QVERIFY(units->isInstalled(kept->id()));
    }

    void aRefusalStaysWithItsScript() {
        QVERIFY(fake->serveOn(QDBusConnection::connectToBus(
            qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), fakeName)));
        const ScriptPtr bad = addScript(QStringLiteral("Refused"), {nightly()});
        const ScriptPtr good = addScript(QStringLiteral("Accepted"), {nightly()});
        // Set before start(), so the very first attempt is refused.
        fake->refused << timer(bad);
        makeUnits();
        units->start();
        QVERIFY(settle());
        // The refused script was added first. If its failure ended the round, this one would be
        // left without units.
        QVERIFY(units->isInstalled(good->id()));
        QVERIFY(!units->isInstalled(bad->id()));
        QVERIFY2(units->problem(bad->id()).contains(QStringLiteral("bad unit file setting")),
                 qPrintable(units->problem(bad->id())));
        // A reason is kept per script, so the accepted one must not show the other's.
        QVERIFY(units->problem(good->id()).isEmpty());
    }

    void aFolderThatCannotBeMade() {
        QVERIFY(fake->serveOn(QDBusConnection::connectToBus(
            qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), fakeName)));
        // A file where the folder should be (root may write anywhere, so not a permission).
        const QString blocker = environment->path("blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const ScriptPtr script = addScript(QStringLiteral("Blocked"), {nightly()});
        // The folder asked for lies below a plain file, so creating it fails whoever runs the
        // test.
        makeUnits(blocker + QStringLiteral("/systemd/user"));
        units->start();
        QVERIFY(settle());
        QVERIFY(!units->isInstalled(script->id()));
        QVERIFY2(units->problem(script->id()).contains(QStringLiteral("cannot be made")),
                 qPrintable(units->problem(script->id())));
        // Without a written file there is nothing to enable, so the failure has to stop this
        // script's work before that call.
        QVERIFY(!fake->calls.contains("EnableUnitFiles " + timer(script) + " 0 1"));
    }

    void noSystemdDisablesTheOption() {
        // serveOn() is not called here, so nothing on the private bus answers for systemd.
        const ScriptPtr script = addScript(QStringLiteral("Nightly"), {nightly()});
        makeUnits();
        // Set up before start(), so that the change of state cannot slip by unseen.
        QSignalSpy changed(units.get(), &TriggerUnits::changed);
        units->start();
        // Waits for the state and not with settle(): what matters is that the question to systemd
        // has been decided, in this case by getting no answer.
        QVERIFY(waitUntil([&] { return systemd->state() != SystemdUserManager::State::unknown; }));
        QVERIFY(!units->isAvailable());
        QVERIFY2(units->unavailableReason().contains(QStringLiteral("No systemd user instance")),
                 qPrintable(units->unavailableReason()));
        // The signal is what tells anyone showing the option that it is not available after all.
        QVERIFY(!changed.isEmpty());
        // Without systemd no file is written, so none is left for a later session to pick up.
        QVERIFY(!QFile::exists(unitPath(script, ".timer")));
    }
};

QTEST_GUILESS_MAIN(TestTriggerUnits)
#include "tst_triggerunits.moc"
