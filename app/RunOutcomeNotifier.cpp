/*
 * Turns the end of a run, or a failed start, into a desktop notification and routes a click on it
 * back to the run or its script. Both paths form a RunOutcome, test it against the setting, build
 * the text and hand it to `show`. The id that the desktop answers later is the key in `shown`,
 * through which `activated` finds its target. Runs and scripts are held only weakly throughout, so
 * a pending notification keeps neither alive.
 */
#include "RunOutcomeNotifier.h"

#include "BuildConfig.h"
#include "FreedesktopNotifications.h"
#include "ScriptExecutorManager.h"
#include "StartFailure.h"

#include <QDBusConnection>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Only the end of a long log is looked at.
constexpr qsizetype scannedTail = 16 * 1024;
constexpr qsizetype longestLine = 120;
// The notifications whose clicks are still answered.
constexpr std::size_t keptNotifications = 64;

QString quoted(const QString& name) {
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

} // namespace

// Only stores its arguments. The executor is kept by reference and must outlive this object, since
// a click asks it whether the run is still listed.
RunOutcomeNotifier::RunOutcomeNotifier(ScriptExecutorManager& executor,
                                       NotificationsFactory makeNotifications, QObject* parent)
    : QObject(parent), executorRef(executor), factory(std::move(makeNotifications)) {}

RunOutcomeNotifier::~RunOutcomeNotifier() = default;

// The signals are connected inside the creation branch, so they are connected once however often
// this is called. The returned reference stays owned by this object.
DesktopNotifications& RunOutcomeNotifier::notifications() {
    if (!desktop) {
        desktop = factory ? factory() : nullptr;
        if (!desktop) {
            desktop = std::make_unique<FreedesktopNotifications>(
                QDBusConnection::sessionBus(), QStringLiteral("Tarnwick"),
                QString::fromLatin1(BuildConfig::bundleIdentifier));
        }
        connect(desktop.get(), &DesktopNotifications::activated, this,
                &RunOutcomeNotifier::activated);
        // Erasing an id that is not in the map does nothing, so a close report after a click, or
        // for an entry already dropped, is harmless.
        connect(desktop.get(), &DesktopNotifications::closed, this,
                [this](quint32 id) { shown.erase(id); });
    }
    return *desktop;
}

void RunOutcomeNotifier::follow(const RunningScriptPtr& running, const ScriptPtr& script) {
    if (!running) {
        return;
    }
    // The lambda below is stored in a connection of the run itself. A shared pointer captured
    // there would make the run keep itself alive.
    std::weak_ptr<RunningScript> run = running;
    std::weak_ptr<Script> record = script;
    connect(running.get(), &RunningScript::ended, this,
            [this, run, record] { runEnded(run, record); });
}

void RunOutcomeNotifier::startFailed(const ScriptPtr& script, const AppError& error,
                                     const RunningScriptPtr& shown) {
    const RunOutcome outcome = startFailure(script, error);
    if (!shouldNotify(setting(), outcome)) {
        return;
    }
    // The log is empty because nothing ran, so the body holds the outcome's text alone. Without a
    // script the name is empty and the summary begins with "A script".
    show(notification(script ? script->name() : QString(), outcome, {}), shown, script);
}

void RunOutcomeNotifier::runEnded(const std::weak_ptr<RunningScript>& run,
                                  const std::weak_ptr<Script>& script) {
    // The lock also holds the run for the rest of this method, while its outcome, name and log are
    // read.
    const RunningScriptPtr running = run.lock();
    if (!running) {
        return;
    }
    const RunOutcome outcome = RunOutcome::of(*running);
    if (!shouldNotify(setting(), outcome)) {
        return;
    }
    show(notification(running->name(), outcome, running->logs.value()), run, script);
}

void RunOutcomeNotifier::show(const DesktopNotification& notification,
                              std::weak_ptr<RunningScript> run, std::weak_ptr<Script> script) {
    // The id may arrive after this object is gone, so the callback checks a QPointer instead of
    // using a bare `this`. An id of 0 is not recorded.
    QPointer<RunOutcomeNotifier> self(this);
    notifications().show(notification,
                         [self, run = std::move(run), script = std::move(script)](quint32 id) {
                             if (!self || id == 0) {
                                 return;
                             }
                             self->shown[id] = Shown{run, script};
                             // A desktop that never reports closed notifications must not
                             // make the list grow without end: the oldest (lowest id) go.
                             while (self->shown.size() > keptNotifications) {
                                 // The map is ordered by id, so begin() is the lowest. With ids 1
                                 // to 64 recorded, the arrival of 65 drops 1, and a later click on
                                 // 1 is ignored by `activated`.
                                 self->shown.erase(self->shown.begin());
                             }
                         });
}

void RunOutcomeNotifier::activated(quint32 id) {
    const auto found = shown.find(id);
    if (found == shown.end()) {
        return; // not one of ours
    }
    // Copied before the erase, which invalidates `found`. The entry goes before the callbacks run,
    // so a second activation of the same id finds nothing.
    const Shown target = found->second;
    shown.erase(found);
    if (const RunningScriptPtr running = target.run.lock()) {
        if (executorRef.lists(running)) {
            if (openRun) {
                openRun(running);
            }
            // A listed run settles the click even when `openRun` is not set; the script is the
            // fallback only for a run that is gone or no longer listed.
            return;
        }
    }
    if (openScript) {
        openScript(target.script.lock());
    }
}

bool RunOutcomeNotifier::shouldNotify(Preferences::RunEndNotifications setting,
                                      const RunOutcome& outcome) {
    // Comes before the setting, so that even onEveryEnd gives no notification for an outcome that
    // has not ended.
    if (!outcome.hasEnded()) {
        return false;
    }
    switch (setting) {
    case Preferences::RunEndNotifications::never:
        return false;
    case Preferences::RunEndNotifications::onEveryEnd:
        return true;
    case Preferences::RunEndNotifications::onFailure:
        // Both tests are needed: a run the user stopped may still count as a failure, and it is
        // told only under onEveryEnd.
        return outcome.isFailure() && !outcome.wasStoppedByUser();
    }
    return false;
}

// The state picks the summary, and each state without a case of its own reads as "finished". The
// body is the outcome's text, followed by the end of the log on new lines when there is any.
DesktopNotification RunOutcomeNotifier::notification(const QString& name, const RunOutcome& outcome,
                                                     const QString& log) {
    DesktopNotification n;
    const QString script = name.isEmpty() ? tr("A script") : quoted(name);
    switch (outcome.state()) {
    case RunOutcome::State::notStarted:
        n.summary = tr("%1 could not start").arg(script);
        break;
    case RunOutcome::State::failed:
        n.summary = tr("%1 failed").arg(script);
        break;
    case RunOutcome::State::stopped:
        n.summary = tr("%1 was stopped").arg(script);
        break;
    case RunOutcome::State::killed:
        n.summary = tr("%1 was killed").arg(script);
        break;
    case RunOutcome::State::timedOut:
        n.summary = tr("%1 timed out").arg(script);
        break;
    default:
        n.summary = tr("%1 finished").arg(script);
        break;
    }
    n.body = outcome.text();
    const QString lines = lastLines(log);
    if (!lines.isEmpty()) {
        n.body += QLatin1Char('\n') + lines;
    }
    // A failure shows the desktop's error icon, anything else the application's own.
    n.iconName = outcome.isFailure() ? QStringLiteral("dialog-error")
                                     : QString::fromLatin1(BuildConfig::bundleIdentifier);
    n.clickable = true;
    return n;
}

QString RunOutcomeNotifier::lastLines(const QString& log, int count) {
    static const QRegularExpression escapes(QStringLiteral(
        "\\x1B(\\[[0-9;?]*[ -/]*[@-~]|\\][^\\x07\\x1B]*(\\x07|\\x1B\\\\)|[@-Z\\\\-_])"));
    QString tail = log.right(scannedTail);
    // Must come before control characters are dropped below. Otherwise only the ESC of a colour
    // code would go, and "[31m" would remain as visible text.
    tail.remove(escapes);
    const QStringList all = tail.split(QLatin1Char('\n'));
    QStringList picked;
    // The first line of the scanned end may be cut; it counts only when the log is whole.
    const qsizetype first = log.size() > scannedTail ? 1 : 0;
    // Walks backwards and prepends, so the result keeps the log's order. For "a\n\nb\n" and a
    // count of 2, it skips the empty last piece, takes b, skips the empty line and takes a, which
    // gives "a\nb".
    for (qsizetype i = all.size() - 1; i >= first && picked.size() < count; --i) {
        QString line = all.at(i);
        // A line rewritten with carriage returns (a progress display) shows its last state.
        line = line.section(QLatin1Char('\r'), -1).trimmed();
        line.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
        if (line.isEmpty()) {
            continue;
        }
        // The ellipsis counts towards the limit: 120 characters stay whole, while 200 become the
        // first 119 and the ellipsis.
        if (line.size() > longestLine) {
            line = line.left(longestLine - 1) + QStringLiteral("\u2026");
        }
        picked.prepend(line);
    }
    return picked.join(QLatin1Char('\n'));
}

// Works on a copy, as the caller's error is const. The description is replaced by an explanation
// drawn from the script's content, and the old reason is cleared so that it does not appear beside
// it. Without a script there is no content to examine, and the error passes unchanged.
RunOutcome RunOutcomeNotifier::startFailure(const ScriptPtr& script, const AppError& error) {
    if (!script) {
        return RunOutcome::startFailure(error);
    }
    AppError explained = error;
    explained.description = StartFailure::explanation(script->content(), error);
    explained.failureReason.clear();
    return RunOutcome::startFailure(explained);
}
