// The trigger scheduler with the real executor: child processes started by a short interval, by
// a real file written, by a fake logind's PrepareForSleep(false) on a private bus, at login; a
// daily time from an injected wall clock, caught up or not after a jump, and the pause.
#include "LogindSleepWatcher.h"
#include "RunningScript.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"
#include "ScriptsManager.h"
#include "TestEnvironment.h"
#include "TriggerScheduler.h"
#include "WaitUntil.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Appends the trigger and its path to a file, one run a line.
QString recorder(const QString& file) {
    // The form ${NAME-none} prints "none" only when the variable is unset; one that is set but
    // empty would print nothing. A line ending in "none" therefore shows that no path variable was
    // passed at all. The file name sits in single quotes, so it must not contain one.
    return QStringLiteral("#!/bin/sh\necho \"$TARNWICK_TRIGGER ${TARNWICK_TRIGGER_PATH-none}\" "
                          ">> '%1'\n")
        .arg(file);
}

// A file that cannot be opened gives an empty list, because the tests poll this before the script
// has written its first line.
QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

Trigger every(int seconds) {
    Trigger trigger;
    trigger.kind = Trigger::Kind::every;
    trigger.unit = Trigger::Unit::seconds;
    trigger.interval = seconds;
    return trigger;
}

// Runs on every weekday, so that the tests depend on the time and the date change alone and not on
// which day they pick.
Trigger daily(QTime time, bool catchUp) {
    Trigger trigger;
    trigger.kind = Trigger::Kind::daily;
    trigger.time = time;
    trigger.weekdays = Trigger::everyDay;
    trigger.catchUp = catchUp;
    return trigger;
}

// For the kinds that need no time or interval. Login and wake leave the path empty.
Trigger simple(Trigger::Kind kind, const QString& path = {}) {
    Trigger trigger;
    trigger.kind = kind;
    trigger.path = path;
    return trigger;
}

} // namespace

// Tests work in one of two ways: they wait for real timers, files or signals and read what the
// child process wrote, or they replace the clock, move it and call check() themselves. In the
// second way the result is there at once in started.
class TestTriggerScheduler : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<ScriptsManager> scripts;
    std::unique_ptr<ScriptOptionsStore> options;
    std::unique_ptr<ScriptExecutorManager> executor;
    // Refers to scripts and options and starts runs through the executor, so it has to go before
    // all three; see cleanup().
    std::unique_ptr<TriggerScheduler> scheduler;
    // Filled by the start callback once the executor has accepted the run, so it can be compared
    // right after check() without waiting for the child process.
    QStringList started; // "<name> <trigger>"

    // Puts a script with the recorder's text into the list and stores its triggers under the same
    // id. It may be called before or after scheduler->start().
    ScriptPtr addScript(const QString& name, const std::vector<Trigger>& triggers) {
        const QString output = environment->path(name + QStringLiteral(".out"));
        ScriptPtr script = Script::create(name, recorder(output), false);
        // The list is copied, extended and set as a whole, so that the change goes through set()
        // and not past it.
        ScriptList list = scripts->scripts.value();
        list.append(script);
        scripts->scripts.set(list);
        ScriptOptions entry;
        entry.id = script->id();
        entry.triggers = triggers;
        options->setOptions(entry);
        return script;
    }
    QString outputOf(const QString& name) const {
        return environment->path(name + QStringLiteral(".out"));
    }
    // Builds the scheduler without starting it, which lets a test set the zone, the clock and the
    // triggers first.
    void makeScheduler() {
        scheduler = std::make_unique<TriggerScheduler>(
            *scripts, *options, [this](const StartRequest& request) {
                const ExecutionResult result = executor->start(request);
                // On failure this returns from the lambda only: the test is marked as failed,
                // nothing is added to started, and the test body goes on.
                QVERIFY2(result.ok(), qPrintable(result.error().description));
                started << request.script->name() + QLatin1Char(' ') +
                               RunOrigins::environmentName(request.origin);
            });
        // Changes to a watched path that come close together count as one; a short wait keeps the
        // file test quick.
        scheduler->pathDebounceMs = 200;
    }

private slots:
    // Runs before each test, so no script, option or due time carries over from one to the next.
    void init() {
        environment = std::make_unique<TestEnvironment>();
        scripts = std::make_unique<ScriptsManager>();
        options = std::make_unique<ScriptOptionsStore>(environment->path("ScriptOptions.json"));
        executor = std::make_unique<ScriptExecutorManager>();
        executor->setOptionsStore(options.get());
        started.clear();
        makeScheduler();
    }
    void cleanup() {
        // Goes first, so that nothing new starts during the wait below. The clocks set by the
        // tests also refer to a local variable that no longer exists here, and the wait must not
        // lead to their being called.
        scheduler.reset();
        // The child processes write into the test's folder, so they have to end before the
        // executor and the folder are taken down.
        QVERIFY(waitUntil([this] {
            for (const auto& running : executor->runningScripts.value()) {
                if (!running->hasEnded()) {
                    return false;
                }
            }
            return true;
        }));
        // The executor was given a plain pointer to the options store, so it goes before the store
        // does.
        executor.reset();
        options.reset();
        scripts.reset();
        environment.reset();
    }

    void shortIntervalStartsRealRuns() {
        addScript(QStringLiteral("Tick"), {every(1)});
        scheduler->start();
        // The 0 is the position of the trigger in the script's list. A due time is expected right
        // after start(), before anything has run.
        QVERIFY(scheduler->nextTime(scripts->scripts.value().first()->id(), 0).isValid());
        // Three lines show that the interval is set again after each run, not just fired once.
        QVERIFY(waitUntil([&] { return linesOf(outputOf("Tick")).size() >= 3; }));
        for (const QString& line : linesOf(outputOf("Tick"))) {
            QCOMPARE(line, QStringLiteral("schedule none"));
        }
    }

    void dailyTimeFromTheWallClock() {
        QDateTime now(QDate(2027, 1, 4), QTime(22, 59, 58), QTimeZone("Europe/Berlin"));
        scheduler->zone = QTimeZone("Europe/Berlin");
        // Holds a reference to now, so each assignment to now below moves the scheduler's clock.
        scheduler->clock = [&] { return now; };
        addScript(QStringLiteral("Nightly"), {daily(QTime(23, 0), false)});
        scheduler->start();
        const QString id = scripts->scripts.value().first()->id();
        QCOMPARE(scheduler->nextTime(id, 0), now.addSecs(2));
        // Two seconds early: a check ahead of the due time must start nothing.
        scheduler->check();
        QVERIFY(started.isEmpty());
        // One second past 23:00. Catching up is off, yet the trigger runs: a small delay is an
        // ordinary start and not a missed one.
        now = now.addSecs(3);
        scheduler->check();
        QCOMPARE(started, QStringList{"Nightly schedule"});
        // The due time moves to 23:00 of the next day, not to 24 hours after the late check.
        QCOMPARE(scheduler->nextTime(id, 0),
                 QDateTime(QDate(2027, 1, 5), QTime(23, 0), QTimeZone("Europe/Berlin")));
        QVERIFY(waitUntil([&] { return linesOf(outputOf("Nightly")).size() == 1; }));
        QCOMPARE(linesOf(outputOf("Nightly")).first(), QStringLiteral("schedule none"));
    }

    // The clock jumps two hours past both times (a suspend, the clock set forward): only the
    // trigger that catches up runs, once.
    void missedTimeRunsOnlyWhenCaughtUp() {
        QDateTime now(QDate(2027, 1, 4), QTime(22, 0), QTimeZone("Europe/Berlin"));
        scheduler->zone = QTimeZone("Europe/Berlin");
        scheduler->clock = [&] { return now; };
        addScript(QStringLiteral("CatchUp"), {daily(QTime(22, 30), true)});
        addScript(QStringLiteral("NoCatchUp"), {daily(QTime(22, 30), false)});
        scheduler->start();
        // From 22:00 to midnight, which leaves both 22:30 times an hour and a half behind.
        now = now.addSecs(2 * 3600);
        scheduler->check();
        QCOMPARE(started, QStringList{"CatchUp schedule"});
        // The caught-up run has moved the due time on, so a second check at the same moment finds
        // nothing to do.
        scheduler->check();
        QCOMPARE(started.size(), 1);
    }

    // The clock put back a day: the daily time is counted again from the new "now" (it would
    // otherwise wait a day too long); an interval keeps its real length.
    void clockPutBack() {
        QDateTime now(QDate(2027, 1, 5), QTime(10, 0), QTimeZone("Europe/Berlin"));
        scheduler->zone = QTimeZone("Europe/Berlin");
        scheduler->clock = [&] { return now; };
        Trigger hourly = every(3600);
        const ScriptPtr nightly =
            addScript(QStringLiteral("Nightly"), {daily(QTime(23, 0), false)});
        const ScriptPtr interval = addScript(QStringLiteral("Hourly"), {hourly});
        // Started before the scheduler, so its reading is at least as long as any time the
        // scheduler can have counted.
        QElapsedTimer real;
        real.start();
        scheduler->start();
        QCOMPARE(scheduler->nextTime(nightly->id(), 0).date(), QDate(2027, 1, 5));
        const QDateTime hourlyDue = scheduler->nextTime(interval->id(), 0);
        // Back to 4 January, 10:00. Kept as it was, the daily time of 5 January would be 37 hours
        // away; counted again it is 13 hours away, at 23:00 of the 4th.
        now = now.addDays(-1);
        scheduler->check();
        QVERIFY(started.isEmpty());
        QCOMPARE(scheduler->nextTime(nightly->id(), 0),
                 QDateTime(QDate(2027, 1, 4), QTime(23, 0), QTimeZone("Europe/Berlin")));
        // The interval is one hour from the new now, less the real time the test took between
        // the start and the check (which the scheduler counts as passed).
        const qint64 left = now.secsTo(scheduler->nextTime(interval->id(), 0));
        // Both the division and secsTo() drop fractions of a second, hence the one second of
        // slack. With 300 ms gone, 3599 and 3600 are accepted.
        QVERIFY2(left <= 3600 && left >= 3600 - real.elapsed() / 1000 - 1,
                 qPrintable(QString::number(left)));
        // The interval keeps its length, but its due time moves back with the clock, from about
        // 11:00 on the 5th to about 11:00 on the 4th.
        QVERIFY(hourlyDue != scheduler->nextTime(interval->id(), 0));
    }

    // A daily 11:00 run late by catching up at 12:51, then the clock put back two hours: it
    // does not run again that day, and does the next.
    void aDailyTimeRunsOncePerDayWhenTheClockGoesBack() {
        QDateTime now(QDate(2027, 1, 5), QTime(10, 59, 58), QTimeZone("Europe/Berlin"));
        scheduler->zone = QTimeZone("Europe/Berlin");
        scheduler->clock = [&] { return now; };
        const ScriptPtr eleven = addScript(QStringLiteral("Eleven"), {daily(QTime(11, 0), true)});
        scheduler->start();
        // Nearly two hours late, which only a trigger that catches up makes good.
        now = QDateTime(QDate(2027, 1, 5), QTime(12, 51), QTimeZone("Europe/Berlin"));
        scheduler->check();
        QCOMPARE(started, QStringList{"Eleven schedule"});
        // The clock now shows 10:51, before 11:00. Going by the clock alone, today's 11:00 would
        // be due a second time.
        now = now.addSecs(-2 * 3600);
        scheduler->check();
        QCOMPARE(scheduler->nextTime(eleven->id(), 0),
                 QDateTime(QDate(2027, 1, 6), QTime(11, 0), QTimeZone("Europe/Berlin")));
        // Passes 11:00 on the same day again, to show that check() keeps to the due time reported
        // above.
        now = QDateTime(QDate(2027, 1, 5), QTime(11, 0, 1), QTimeZone("Europe/Berlin"));
        scheduler->check();
        QCOMPARE(started, QStringList{"Eleven schedule"});
        // The next day's time is not held back by the run of the day before.
        now = QDateTime(QDate(2027, 1, 6), QTime(11, 0, 1), QTimeZone("Europe/Berlin"));
        scheduler->check();
        QCOMPARE(started, (QStringList{"Eleven schedule", "Eleven schedule"}));
    }

    void pausedTriggersDoNotStart() {
        QDateTime now(QDate(2027, 1, 4), QTime(22, 59, 58), QTimeZone("Europe/Berlin"));
        scheduler->zone = QTimeZone("Europe/Berlin");
        scheduler->clock = [&] { return now; };
        // Catching up is switched on here on purpose: even then the pause must win.
        addScript(QStringLiteral("Paused"), {daily(QTime(23, 0), true)});
        scheduler->start();
        scheduler->setPaused(true);
        now = now.addSecs(5);
        scheduler->check();
        QVERIFY(started.isEmpty());
        scheduler->setPaused(false);
        scheduler->check();
        QVERIFY(started.isEmpty()); // the time passed while paused is not made up for
        // Now 23:00:03 on the next day. The trigger runs again, so the pause has cost it one time
        // and no more.
        now = now.addSecs(24 * 3600);
        scheduler->check();
        QCOMPARE(started, QStringList{"Paused schedule"});
    }

    void loginFiresOncePerStart() {
        addScript(QStringLiteral("Login"), {simple(Trigger::Kind::login)});
        scheduler->start();
        // A second start() on the same scheduler must not count as another login. The run begins
        // inside start() itself, so started can be compared without waiting.
        scheduler->start();
        QCOMPARE(started, QStringList{"Login login"});
        QVERIFY(waitUntil([&] { return linesOf(outputOf("Login")).size() == 1; }));
        QCOMPARE(linesOf(outputOf("Login")).first(), QStringLiteral("login none"));
    }

    void fileWrittenStartsOnceWithItsPath() {
        const QString watched = environment->path("inbox/report.txt");
        addScript(QStringLiteral("OnFile"), {simple(Trigger::Kind::path, watched)});
        scheduler->start();
        // Neither the file nor its folder exists yet: the folder above is watched.
        QDir().mkpath(environment->path("inbox"));
        {
            QFile file(watched);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("one\n");
            // Sends the first line out on its own, so the file changes at least twice in quick
            // succession. The single recorded run below shows that the changes were joined.
            file.flush();
            file.write("two\n");
        }
        QVERIFY(waitUntil([&] { return !linesOf(outputOf("OnFile")).isEmpty(); }));
        QCOMPARE(linesOf(outputOf("OnFile")), QStringList{"path " + watched});
        // Now the file itself is watched: a later write starts it again.
        {
            QFile file(watched);
            QVERIFY(file.open(QIODevice::Append));
            file.write("three\n");
        }
        // Waits for exactly two lines; a start for each of the earlier writes would already have
        // failed the comparison above.
        QVERIFY(waitUntil([&] { return linesOf(outputOf("OnFile")).size() == 2; }));
        QCOMPARE(started, (QStringList{"OnFile path", "OnFile path"}));
    }

    void wakeFromAFakeLogind() {
        // The test's session bus stands in for the system bus; logind is played by a second
        // connection that owns its name.
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY(!address.isEmpty());
        // A named connection of its own makes the signal travel over the bus as from another
        // process, although sender and receiver are both in this one.
        QDBusConnection logind =
            QDBusConnection::connectToBus(address, QStringLiteral("fake-logind"));
        QVERIFY(logind.isConnected());
        QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));
        LogindSleepWatcher watcher(address);
        QSignalSpy listening(&watcher, &LogindSleepWatcher::listening);
        addScript(QStringLiteral("Wake"), {simple(Trigger::Kind::wake)});
        scheduler->setSleepWatcher(&watcher);
        scheduler->start();
        // D-Bus does not keep signals for later listeners, so one sent before the watcher has
        // subscribed would be lost and the test would wait in vain.
        QVERIFY(waitUntil([&] { return watcher.isListening(); }));
        // The argument has logind's meaning: true just before the machine sleeps, false after it
        // has woken.
        const auto emitSleep = [&](bool start) {
            QDBusMessage signal =
                QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                           QStringLiteral("org.freedesktop.login1.Manager"),
                                           QStringLiteral("PrepareForSleep"));
            signal << start;
            QVERIFY(logind.send(signal));
        };
        emitSleep(true);
        emitSleep(false);
        QVERIFY(waitUntil([&] { return linesOf(outputOf("Wake")).size() == 1; }));
        QCOMPARE(linesOf(outputOf("Wake")).first(), QStringLiteral("wake none"));
        // Going to sleep started nothing: the one run is the wake.
        QCOMPARE(started, QStringList{"Wake wake"});
        // Qt keeps a named connection open until it is told otherwise, and with it the ownership
        // of logind's name.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
    }

    void changedOptionsAreFollowed() {
        const ScriptPtr script = addScript(QStringLiteral("Later"), {});
        scheduler->start();
        // The script has no trigger at position 0, and the answer to that is an invalid time, not
        // an error.
        QVERIFY(!scheduler->nextTime(script->id(), 0).isValid());
        ScriptOptions entry = options->options(script->id());
        entry.triggers = {every(1)};
        options->setOptions(entry);
        // Asked right after setOptions(), with no wait between: the scheduler has to follow the
        // store at once, without another start().
        QVERIFY(scheduler->nextTime(script->id(), 0).isValid());
        QVERIFY(waitUntil([&] { return !linesOf(outputOf("Later")).isEmpty(); }));
        // Taking the trigger away must clear its due time as well, or the script would go on
        // running every second.
        entry.triggers.clear();
        options->setOptions(entry);
        QVERIFY(!scheduler->nextTime(script->id(), 0).isValid());
    }
};

QTEST_GUILESS_MAIN(TestTriggerScheduler)
#include "tst_triggerscheduler.moc"
