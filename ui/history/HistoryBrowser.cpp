/*
 * Shows the recorded runs in a filterable list with a count below it. Two paths feed the model:
 * reload hands it the runs read from the history, and applyQuery hands it a query built from the
 * three filter controls. Both end in updateCount, which reads the model's totals, so the model
 * must be updated first. A new or cleared record triggers another reload, while choosing a row
 * passes its summary to the callback the owner has set.
 */
#include "HistoryBrowser.h"

#include "GuideKey.h"
#include "GuideNoticeLine.h"
#include "HistoryBrowserModel.h"
#include "RunHistory.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>
#include <limits>

namespace {

// The periods offered, in days back from today (0: today only; -1: any time).
constexpr int anyTime = -1;

} // namespace

HistoryBrowser::HistoryBrowser(RunHistory* runHistory, QWidget* parent)
    : QWidget(parent, Qt::Window), history(runHistory) {
    setObjectName(QStringLiteral("HistoryBrowser"));
    setWindowTitle(tr("Run History"));
    auto* layout = new QVBoxLayout(this);
    auto* guideNotice = new GuideNoticeLine(this);
    layout->addWidget(guideNotice);
    // The window is the parent of the key object, so no pointer needs keeping here.
    new GuideKey(this, [guideNotice](const QString& message) { guideNotice->tell(message); });

    auto* filters = new QHBoxLayout;
    text = new QLineEdit(this);
    text->setObjectName(QStringLiteral("historyTextField"));
    text->setPlaceholderText(tr("Filter by script"));
    text->setAccessibleName(tr("Filter by script"));
    text->setClearButtonEnabled(true);
    outcome = new QComboBox(this);
    outcome->setObjectName(QStringLiteral("historyOutcomeChoice"));
    outcome->setAccessibleName(tr("Outcome"));
    // Each item carries its enum value as data, so applyQuery depends neither on the order of the
    // items nor on their translated texts.
    outcome->addItem(tr("Any outcome"), int(HistoryQuery::Outcome::any));
    outcome->addItem(tr("Succeeded"), int(HistoryQuery::Outcome::succeeded));
    outcome->addItem(tr("Failed"), int(HistoryQuery::Outcome::failed));
    outcome->addItem(tr("Stopped"), int(HistoryQuery::Outcome::stopped));
    outcome->addItem(tr("Unknown"), int(HistoryQuery::Outcome::unknown));
    period = new QComboBox(this);
    period->setObjectName(QStringLiteral("historyPeriodChoice"));
    period->setAccessibleName(tr("Started"));
    period->addItem(tr("Any time"), anyTime);
    period->addItem(tr("Today"), 0);
    period->addItem(tr("Last 7 days"), 7);
    period->addItem(tr("Last 30 days"), 30);
    filters->addWidget(text, 1);
    filters->addWidget(outcome);
    filters->addWidget(period);
    layout->addLayout(filters);

    rows = new HistoryBrowserModel(this);
    list = new QTreeView(this);
    list->setObjectName(QStringLiteral("historyList"));
    list->setAccessibleName(tr("Recorded runs"));
    list->setModel(rows);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Every column as wide as its texts, so that names are never cut; the last takes the rest.
    list->header()->setStretchLastSection(true);
    // The loop stops one short: columns 0 to 3 fit their contents and column 4 stretches.
    for (int column = 0; column < HistoryBrowserModel::columnCount_ - 1; ++column) {
        list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    layout->addWidget(list, 1);
    count = new QLabel(this);
    count->setObjectName(QStringLiteral("historyCountLabel"));
    count->setWordWrap(true);
    layout->addWidget(count);

    // Connected only now that the combo boxes are filled. Adding the first item changes the
    // current index, which would call applyQuery while the model and the count label are still
    // null.
    connect(text, &QLineEdit::textChanged, this, &HistoryBrowser::applyQuery);
    connect(outcome, &QComboBox::currentIndexChanged, this, &HistoryBrowser::applyQuery);
    connect(period, &QComboBox::currentIndexChanged, this, &HistoryBrowser::applyQuery);
    connect(list, &QTreeView::activated, this, &HistoryBrowser::choose);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &HistoryBrowser::updateCount);
    // Without a history the window still opens, but reload returns at once and isLoaded stays
    // false.
    if (history) {
        connect(history, &RunHistory::runRecorded, this, &HistoryBrowser::reload);
        connect(history, &RunHistory::cleared, this, &HistoryBrowser::reload);
    }
    resize(720, 480);
    reload();
}

void HistoryBrowser::reload() {
    if (!history) {
        return;
    }
    // The largest int as the limit asks for every run; paging happens in the model, not in this
    // read.
    history->listRecent(std::numeric_limits<int>::max(), {}, this,
                        [this](const QList<RunSummary>& runs, const QString& error) {
                            // The error is stored on every answer, so a successful read clears an
                            // earlier one before updateCount looks at it.
                            loadError = error;
                            rows->setRuns(runs);
                            loaded = true;
                            updateCount();
                            emit reloaded();
                        });
}

void HistoryBrowser::applyQuery() {
    // Built afresh from all three controls, so whichever one changed, the others keep their
    // effect. Any time leaves the start bound unset.
    HistoryQuery query;
    query.text = text->text().trimmed();
    query.outcome = static_cast<HistoryQuery::Outcome>(outcome->currentData().toInt());
    if (const int days = period->currentData().toInt(); days != anyTime) {
        // The bound is a local midnight: on the 15th, a choice of 7 gives the start of the 8th,
        // and 0 gives the start of the 15th itself.
        query.since = QDateTime(QDate::currentDate().addDays(-days), QTime(0, 0));
    }
    rows->setQuery(query);
    updateCount();
}

void HistoryBrowser::updateCount() {
    // A failed read takes precedence over the counts.
    if (!loadError.isEmpty()) {
        count->setText(loadError);
        return;
    }
    const int admitted = rows->admittedCount();
    const int total = rows->totalCount();
    if (total == 0) {
        count->setText(tr("No run has been recorded yet."));
    } else if (admitted == total) {
        count->setText(total == 1 ? tr("1 run recorded") : tr("%1 runs recorded").arg(total));
    } else {
        // With a single run this branch means that the filter rejected it, so the text reads "0 of
        // 1 run".
        count->setText(total == 1 ? tr("%1 of 1 run").arg(admitted)
                                  : tr("%1 of %2 runs").arg(admitted).arg(total));
    }
}

void HistoryBrowser::choose(const QModelIndex& index) {
    // The summary is null for a row outside those handed to the view, and the callback may not be
    // set.
    if (const RunSummary* summary = rows->summaryAt(index.row()); summary && onChosen) {
        onChosen(*summary);
    }
}

void HistoryBrowser::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
