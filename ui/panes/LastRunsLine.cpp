/*
 * Keeps a label in step with the newest recorded run of one script. setHistory() connects the
 * history's signals and starts the timer; reload() asks for a single run, and its answer fills
 * `last` and calls refreshText(). The timer calls refreshText() alone, so the age is renewed
 * without another query. showRun() posts the run to the notification centre.
 */
#include "LastRunsLine.h"

#include "NotificationCenter.h"
#include "RunHistory.h"

LastRunsLine::LastRunsLine(QString id, QWidget* parent) : QLabel(parent), scriptId(std::move(id)) {
    setObjectName(QStringLiteral("lastRunsLine"));
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setFocusPolicy(Qt::TabFocus);
    hide();
    connect(this, &QLabel::linkActivated, this, [this] { showRun(); });
    ageTimer.setInterval(60 * 1000);
    connect(&ageTimer, &QTimer::timeout, this, [this] { refreshText(); });
}

void LastRunsLine::setHistory(RunHistory* value) {
    if (historyValue) {
        // Otherwise runs recorded in the former history would still trigger a reload.
        disconnect(historyValue, nullptr, this, nullptr);
    }
    historyValue = value;
    setVisible(historyValue != nullptr);
    if (!historyValue) {
        ageTimer.stop();
        return;
    }
    connect(historyValue, &RunHistory::runRecorded, this, [this](const RunSummary& summary) {
        if (summary.scriptId == scriptId) {
            reload();
        }
    });
    connect(historyValue, &RunHistory::cleared, this, [this] { reload(); });
    ageTimer.start();
    reload();
}

void LastRunsLine::setCurrentDateProvider(std::function<QDateTime()> provider) {
    currentDate = std::move(provider);
    refreshText();
}

void LastRunsLine::reload() {
    if (!historyValue) {
        return;
    }
    historyValue->listRecent(
        1, scriptId, this, [this](const QList<RunSummary>& runs, const QString&) {
            last = runs.isEmpty() ? std::nullopt : std::optional<RunSummary>(runs.first());
            loaded = true;
            refreshText();
        });
}

void LastRunsLine::refreshText() {
    // Before the first answer an empty `last` does not mean that there are no runs, so the label
    // stays blank.
    if (!loaded) {
        return;
    }
    if (!last) {
        plain = tr("No runs recorded yet");
        // The label shows rich text, so the wording is escaped while `plain` keeps it unescaped.
        setText(plain.toHtmlEscaped());
        setToolTip({});
        return;
    }
    plain = HistoryRun::lastRunText(*last, currentDate());
    setText(QStringLiteral("<a href=\"run\">%1</a>").arg(plain.toHtmlEscaped()));
    setToolTip(tr("Show this run in the History section"));
}

QString LastRunsLine::plainText() const {
    return plain;
}

void LastRunsLine::showRun() {
    if (!last) {
        return;
    }
    QVariantMap userInfo;
    // Each call wraps a copy of the summary in a new HistoryRun, so a receiver has to match it by
    // id, not by pointer.
    userInfo.insert(QLatin1String(HistoryRun::runKey),
                    QVariant::fromValue(std::make_shared<HistoryRun>(*last)));
    NotificationCenter::defaultCenter().post(QLatin1String(HistoryRun::showRunNotification), this,
                                             userInfo);
}
