/*
 * Turns a run's summary into the state, icon and wording shown for it. stateOf() reduces the
 * summary's flags to one state, on which iconOf() and endText() build; lastRunText() joins
 * ageText() and endText(). The texts that depend on the present take `now` from the caller, so
 * they read no clock.
 */
#include "HistoryRun.h"

#include "RunDuration.h"
#include "RunStateIcon.h"

#include <QLocale>

const char* const HistoryRun::showRunNotification = "ShowHistoryRun";
const char* const HistoryRun::runKey = "run";

HistoryRun::HistoryRun(RunSummary summary, QObject* parent)
    : QObject(parent), summaryValue(std::move(summary)) {}

// The order decides when several flags are set: a run that timed out and then had to be forced
// counts as timed out, not killed. Without an exit code a run that was not stopped counts as
// failed.
RunOutcome::State HistoryRun::stateOf(const RunSummary& summary) {
    if (summary.endUnknown) {
        return RunOutcome::State::stopped;
    }
    if (summary.timedOut) {
        return RunOutcome::State::timedOut;
    }
    if (summary.forced) {
        return RunOutcome::State::killed;
    }
    if (summary.stopped) {
        return RunOutcome::State::stopped;
    }
    return summary.exitCode && *summary.exitCode == 0 ? RunOutcome::State::succeeded
                                                      : RunOutcome::State::failed;
}

QIcon HistoryRun::iconOf(const RunSummary& summary) {
    return summary.endUnknown ? RunStateIcon::forUnknownEnd()
                              : RunStateIcon::forState(stateOf(summary));
}

QString HistoryRun::detailText(const RunSummary& summary, const QDateTime& now) {
    const QDateTime start = summary.start.toLocalTime();
    // Calendar days in local time are compared, not ages: at 00:10 a run of 23:30 gets its date
    // although it is 40 minutes old.
    const QString when = start.date() == now.toLocalTime().date()
                             ? start.toString(QStringLiteral("HH:mm:ss"))
                             : QLocale().toString(start.date(), QStringLiteral("d MMM")) +
                                   QLatin1Char(' ') + start.toString(QStringLiteral("HH:mm"));
    if (summary.endUnknown) {
        return when;
    }
    return when + QStringLiteral(" \u00b7 ") + RunDuration::text(summary.durationMilliseconds());
}

QString HistoryRun::toolTip(const RunSummary& summary) {
    QString tip = summary.scriptName + QLatin1Char('\n') +
                  tr("Started at %1")
                      .arg(QLocale().toString(summary.start.toLocalTime(), QLocale::ShortFormat));
    if (!summary.endUnknown) {
        tip += tr(", ran %1").arg(RunDuration::text(summary.durationMilliseconds()));
    }
    return tip + QLatin1Char('\n') + summary.outcomeText();
}

QString HistoryRun::ageText(const QDateTime& then, const QDateTime& now) {
    // A start later than `now`, as after the clock was set back, counts as 0 seconds and reads
    // "just now".
    const qint64 seconds = std::max<qint64>(0, then.secsTo(now));
    if (seconds < 60) {
        return tr("just now");
    }
    if (seconds < 3600) {
        // Divisions round down: 3599 seconds give 59 min, 7199 give 1 h and 172799 give 1 day.
        return tr("%1 min ago").arg(seconds / 60);
    }
    if (seconds < 24 * 3600) {
        return tr("%1 h ago").arg(seconds / 3600);
    }
    const qint64 days = seconds / (24 * 3600);
    return days == 1 ? tr("1 day ago") : tr("%1 days ago").arg(days);
}

QString HistoryRun::endText(const RunSummary& summary) {
    const QString duration = RunDuration::text(summary.durationMilliseconds());
    // Must come before the switch, because stateOf() reports an unknown end as stopped.
    if (summary.endUnknown) {
        return tr("its end is unknown (Tarnwick ended before it)");
    }
    switch (stateOf(summary)) {
    case RunOutcome::State::succeeded:
        return tr("succeeded in %1").arg(duration);
    case RunOutcome::State::timedOut:
        return tr("timed out after %1").arg(duration);
    case RunOutcome::State::killed:
        return tr("forced to stop after %1").arg(duration);
    case RunOutcome::State::stopped:
        return tr("stopped after %1").arg(duration);
    default:
        break;
    }
    // Only failed runs get here. Both values go into one arg() call, so a percent sign in the
    // first cannot be taken for a placeholder of the second.
    if (summary.signal) {
        const QString name = RunOutcome::signalName(*summary.signal);
        return tr("ended by %1 after %2")
            .arg(name.isEmpty() ? tr("signal %1").arg(*summary.signal) : name, duration);
    }
    if (summary.exitCode) {
        return tr("failed with status %1 after %2").arg(*summary.exitCode).arg(duration);
    }
    return tr("ended after %1").arg(duration);
}

QString HistoryRun::lastRunText(const RunSummary& summary, const QDateTime& now) {
    return tr("Last run %1: %2").arg(ageText(summary.start, now), endText(summary));
}
