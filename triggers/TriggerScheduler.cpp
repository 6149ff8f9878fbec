/*
 * Keeps the timed triggers of all scripts as entries with a due time and starts scripts when those
 * times come. reload() builds the entries and path watches from the options, arm() sets the single
 * timer for the earliest entry, and check() collects what is due, moves each entry on and arms
 * again. Login, wake and path triggers have no entry and go straight to fire(), which every start
 * passes through. start() must run first, since it sets the clock baseline that check() compares
 * against.
 */
#include "TriggerScheduler.h"

#include "AppLogger.h"
#include "PathTriggerWatch.h"
#include "ScriptOptionsStore.h"
#include "ScriptsManager.h"
#include "SleepWatcher.h"
#include "TriggerSchedule.h"

#include <algorithm>

namespace {

// A backward change of the clock larger than this recounts the times.
constexpr qint64 clockJumpSeconds = 5;

} // namespace

TriggerScheduler::TriggerScheduler(ScriptsManager& scripts, ScriptOptionsStore& options,
                                   Starter start, QObject* parent)
    : QObject(parent), scriptsManager(scripts), optionsStore(options),
      startScript(std::move(start)) {
    // Single shot, because each arm() works out a new wait from the entries as they then are.
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &TriggerScheduler::check);
}

TriggerScheduler::~TriggerScheduler() = default;

void TriggerScheduler::start() {
    if (started) {
        return;
    }
    started = true;
    // Set before subscribing: the subscriptions can lead to reload(), which arms the timer for a
    // check() that reads both values.
    lastCheck = clock();
    sinceLastCheck.start();
    // Both publish at once on subscribing, which loads the triggers there are (with none, there
    // is nothing to load or arm).
    scriptsSubscription = scriptsManager.scripts.subscribe([this](const ScriptList&) {
        // Options can change without touching a trigger; the comparison spares a rebuild then.
        if (!sameTriggers(scriptsManager.scripts.value())) {
            reload();
        }
    });
    optionsSubscription = optionsStore.revision.subscribe([this](quint64) {
        if (!sameTriggers(scriptsManager.scripts.value())) {
            reload();
        }
    });
    for (const auto& [scriptId, triggers] : loaded) {
        for (const Trigger& trigger : triggers) {
            if (trigger.kind == Trigger::Kind::login) {
                fire(scriptId, RunOrigin::login);
                // One start is enough for a script with several login triggers.
                break;
            }
        }
    }
}

void TriggerScheduler::setSleepWatcher(SleepWatcher* watcher) {
    if (watcher) {
        connect(watcher, &SleepWatcher::resumed, this, &TriggerScheduler::wake);
    }
}

void TriggerScheduler::setPaused(bool value) {
    if (paused == value) {
        return;
    }
    paused = value;
    emit pausedChanged();
    if (!paused && started) {
        // Times passed while paused are not made up for.
        const QDateTime now = clock();
        for (Entry& entry : timed) {
            // Only passed times move; an interval still running keeps its due time through the
            // pause.
            if (entry.due <= now) {
                entry.due = TriggerSchedule::next(entry.trigger, now, zone);
            }
        }
        arm();
    }
}

// The index is the position in the script's whole trigger list, so login, wake and path triggers
// count in it although they have no entry.
QDateTime TriggerScheduler::nextTime(const QString& scriptId, size_t index) const {
    for (const Entry& entry : timed) {
        if (entry.scriptId == scriptId && entry.index == index) {
            return entry.due;
        }
    }
    return {};
}

bool TriggerScheduler::sameTriggers(const ScriptList& scripts) const {
    size_t withTriggers = 0;
    for (const ScriptPtr& script : scripts) {
        const std::vector<Trigger> triggers = optionsStore.options(script->id()).triggers;
        if (triggers.empty()) {
            continue;
        }
        ++withTriggers;
        const auto found = loaded.find(script->id());
        if (found == loaded.end() || found->second != triggers) {
            return false;
        }
    }
    // The loop cannot see a script that has gone or lost its last trigger; the count does. With
    // three scripts loaded and two still matching, 2 differs from 3 and a reload follows.
    return withTriggers == loaded.size();
}

void TriggerScheduler::reload() {
    const QDateTime now = clock();
    std::map<QString, std::vector<Trigger>> next;
    for (const ScriptPtr& script : scriptsManager.scripts.value()) {
        std::vector<Trigger> triggers = optionsStore.options(script->id()).triggers;
        if (!triggers.empty()) {
            next.emplace(script->id(), std::move(triggers));
        }
    }
    std::vector<Entry> entries;
    for (const auto& item : next) {
        const QString& scriptId = item.first;
        const std::vector<Trigger>& triggers = item.second;
        for (size_t index = 0; index < triggers.size(); ++index) {
            const Trigger& trigger = triggers[index];
            if (!trigger.isTimed() || !trigger.problem().isEmpty()) {
                continue;
            }
            Entry entry{scriptId, index, trigger, {}, {}};
            // An unchanged trigger keeps its time (an interval goes on counting).
            const auto same = std::find_if(timed.begin(), timed.end(), [&](const Entry& old) {
                // Matched by content and not by index, so reordering the list does not restart an
                // interval.
                return old.scriptId == scriptId && old.trigger == trigger;
            });
            if (same != timed.end()) {
                entry.due = same->due;
                // Goes along with the due time, so that a daily trigger still knows the day it ran
                // for after a reload.
                entry.ranFor = same->ranFor;
            } else {
                entry.due = TriggerSchedule::next(trigger, now, zone);
            }
            entries.push_back(std::move(entry));
        }
        // Compares with the previous list, so `loaded` may be replaced only after this loop. A
        // script whose triggers are unchanged keeps its watches, and with them any change they are
        // still gathering.
        const auto old = loaded.find(scriptId);
        if (old != loaded.end() && old->second == triggers) {
            continue;
        }
        auto& watches = pathWatches[scriptId];
        watches.clear();
        for (const Trigger& trigger : triggers) {
            if (trigger.kind != Trigger::Kind::path || !trigger.problem().isEmpty()) {
                continue;
            }
            auto watch = std::make_unique<PathTriggerWatch>(trigger.expandedPath(), pathDebounceMs,
                                                            pathLongestGatherMs);
            connect(
                watch.get(), &PathTriggerWatch::changed, this,
                [this, id = scriptId](const QString& path) { fire(id, RunOrigin::path, path); });
            watches.push_back(std::move(watch));
        }
    }
    // Drops the watches of scripts without triggers. It reads `next`, so it has to come before the
    // move below.
    std::erase_if(pathWatches, [&](const auto& item) { return !next.contains(item.first); });
    timed = std::move(entries);
    loaded = std::move(next);
    arm();
}

void TriggerScheduler::check() {
    const QDateTime now = clock();
    // The time the clock should show: the last reading plus the time measured by the elapsed
    // timer, which a change of the wall clock does not affect.
    const QDateTime expected = lastCheck.addMSecs(sinceLastCheck.restart());
    lastCheck = now;
    // Only a step back is treated here. After a step forward the entries are simply late, and the
    // grace time below decides about them.
    if (expected.secsTo(now) < -clockJumpSeconds) {
        // The clock went back: daily times and grids are counted again from now (a day's time
        // that ran already does not run again), other intervals keep their real length.
        const qint64 back = expected.secsTo(now);
        for (Entry& entry : timed) {
            const bool onTheClock = entry.trigger.kind == Trigger::Kind::daily ||
                                    TriggerSchedule::gridSeconds(entry.trigger) > 0;
            // `back` is negative. If the clock goes from 12:00 to 11:00, an interval due at 12:10
            // becomes due at 11:10, still ten minutes away.
            entry.due = onTheClock ? nextAfter(entry, now) : entry.due.addSecs(back);
        }
    }
    std::vector<std::pair<QString, RunOrigin>> due;
    for (Entry& entry : timed) {
        if (entry.due > now) {
            continue;
        }
        const qint64 late = entry.due.secsTo(now);
        const bool outside = handledOutside && handledOutside(entry.scriptId, entry.trigger);
        // A time that is not started here, whether paused, handled outside or too late, still
        // moves its entry on below.
        if (!paused && !outside && (late <= graceSeconds || entry.trigger.catchUp)) {
            due.emplace_back(entry.scriptId, RunOrigin::schedule);
        }
        if (entry.trigger.kind == Trigger::Kind::daily) {
            entry.ranFor = entry.due.toTimeZone(zone).date();
        }
        if (entry.trigger.kind == Trigger::Kind::every && late <= graceSeconds) {
            // On time: the next counts from when it was due, so that runs do not drift.
            entry.due = entry.due.addSecs(entry.trigger.intervalSeconds());
        }
        // Still in the past when the run was too late, or when the interval is shorter than the
        // delay: 2 s noticed 20 s late. Counting from now then skips the points between instead of
        // running each.
        if (entry.due <= now) {
            entry.due = nextAfter(entry, now);
        }
    }
    // Two triggers of one script due at once start it once.
    std::sort(due.begin(), due.end());
    due.erase(std::unique(due.begin(), due.end()), due.end());
    for (const auto& [scriptId, trigger] : due) {
        fire(scriptId, trigger);
    }
    arm();
}

QDateTime TriggerScheduler::nextAfter(const Entry& entry, const QDateTime& now) const {
    QDateTime next = TriggerSchedule::next(entry.trigger, now, zone);
    // Needed when the clock was put back. If 09:00 ran on the 5th and the clock now shows 08:50
    // that day, next() offers 09:00 on the 5th again, and the loop goes on to the 6th.
    while (entry.trigger.kind == Trigger::Kind::daily && next.isValid() && entry.ranFor.isValid() &&
           next.toTimeZone(zone).date() <= entry.ranFor) {
        next = TriggerSchedule::next(entry.trigger, next, zone);
    }
    return next;
}

void TriggerScheduler::wake() {
    if (!started) {
        return;
    }
    for (const auto& [scriptId, triggers] : loaded) {
        // A script with several wake triggers starts once.
        if (std::any_of(triggers.begin(), triggers.end(),
                        [](const Trigger& t) { return t.kind == Trigger::Kind::wake; })) {
            fire(scriptId, RunOrigin::wake);
        }
    }
    check();
}

void TriggerScheduler::arm() {
    if (timed.empty()) {
        timer.stop();
        return;
    }
    const QDateTime now = clock();
    const auto first = std::min_element(
        timed.begin(), timed.end(), [](const Entry& a, const Entry& b) { return a.due < b.due; });
    // An overdue entry gives 0 and runs at once; one due in three hours waits `recheckMs`, after
    // which check() finds nothing due and arms again. The upper bound also keeps the value within
    // int.
    const qint64 wait = std::clamp(now.msecsTo(first->due), qint64(0), qint64(recheckMs));
    timer.start(int(wait));
}

void TriggerScheduler::fire(const QString& scriptId, RunOrigin trigger, const QString& path) {
    // Login, wake and path triggers are held back here; check() has already left out the timed
    // ones.
    if (paused) {
        return;
    }
    const ScriptList& scripts = scriptsManager.scripts.value();
    // Looked up by id at each start, because the script may have left the list since its triggers
    // were loaded.
    const auto script = std::find_if(scripts.begin(), scripts.end(),
                                     [&](const ScriptPtr& s) { return s->id() == scriptId; });
    if (script == scripts.end()) {
        return;
    }
    AppLogger::info(QStringLiteral("trigger ") + RunOrigins::environmentName(trigger) +
                    QStringLiteral(" starts ") + scriptId);
    startScript(StartRequest{*script, trigger, {}, {}, path});
    emit fired(scriptId, trigger);
}
