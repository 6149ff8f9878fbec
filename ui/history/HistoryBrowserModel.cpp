/*
 * Presents the runs as a flat table without copying them for the filter: the full list stays as
 * given, and a second list holds the positions the query admits. A third value, the number of rows
 * shown, limits what the view can see and grows as the view fetches more. A row number therefore
 * goes through the admitted positions to reach its run. New runs or a new query rebuild the
 * positions and go back to the first page.
 */
#include "HistoryBrowserModel.h"

#include "HistoryRun.h"
#include "RunDuration.h"
#include "RunStateIcon.h"

#include <QLocale>

void HistoryBrowserModel::setRuns(const QList<RunSummary>& runs) {
    // Views drop their indexes and scroll state on a reset, so the lists may change only between
    // the begin and end calls.
    beginResetModel();
    all = runs;
    refilter();
    endResetModel();
}

void HistoryBrowserModel::setQuery(const HistoryQuery& query) {
    beginResetModel();
    queryValue = query;
    refilter();
    endResetModel();
}

void HistoryBrowserModel::refilter() {
    admitted.clear();
    for (int i = 0; i < all.size(); ++i) {
        if (queryValue.admits(all.at(i))) {
            admitted.append(i);
        }
    }
    // With 450 admitted runs the first page shows 200; with 30 it shows 30.
    shown = std::min(pageSize, static_cast<int>(admitted.size()));
}

const RunSummary* HistoryBrowserModel::summaryAt(int row) const {
    // Checked against the rows shown, not the rows admitted, to match rowCount.
    if (row < 0 || row >= shown) {
        return nullptr;
    }
    // Points into the stored list, so the pointer must not be kept past the next setRuns.
    return &all.at(admitted.at(row));
}

int HistoryBrowserModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so a valid parent has none to report.
    return parent.isValid() ? 0 : shown;
}

int HistoryBrowserModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

bool HistoryBrowserModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && shown < admitted.size();
}

void HistoryBrowserModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) {
        return;
    }
    // Of 450 admitted runs, a view showing 400 gets the remaining 50, as rows 400 to 449; the
    // range announced below includes its last row.
    const int more = std::min(pageSize, static_cast<int>(admitted.size()) - shown);
    beginInsertRows({}, shown, shown + more - 1);
    shown += more;
    endInsertRows();
}

QVariant HistoryBrowserModel::data(const QModelIndex& index, int role) const {
    const RunSummary* summary = index.isValid() ? summaryAt(index.row()) : nullptr;
    if (!summary) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return displayText(*summary, index.column());
    case Qt::DecorationRole:
        if (index.column() == outcomeColumn) {
            return HistoryRun::iconOf(*summary);
        }
        return {};
    case Qt::ToolTipRole:
        return HistoryRun::toolTip(*summary);
    default:
        return {};
    }
}

QVariant HistoryBrowserModel::displayText(const RunSummary& summary, int column) const {
    switch (column) {
    case scriptColumn:
        return summary.scriptName;
    case startColumn: {
        const QDateTime start = summary.start.toLocalTime();
        const QDateTime reference = now.isValid() ? now : QDateTime::currentDateTime();
        // Both dates are compared in local time, so a run stored in another time zone counts for
        // the day the user saw.
        if (start.date() == reference.toLocalTime().date()) {
            return tr("Today %1").arg(QLocale().toString(start.time(), QLocale::ShortFormat));
        }
        return QLocale().toString(start, QLocale::ShortFormat);
    }
    case durationColumn:
        // A run whose end is unknown gets a blank cell.
        return summary.endUnknown ? QString() : RunDuration::text(summary.durationMilliseconds());
    case outcomeColumn:
        return summary.outcomeText();
    case triggerColumn:
        return summary.trigger;
    default:
        return {};
    }
}

QVariant HistoryBrowserModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case scriptColumn:
        return tr("Script");
    case startColumn:
        return tr("Started");
    case durationColumn:
        return tr("Duration");
    case outcomeColumn:
        return tr("Outcome");
    case triggerColumn:
        return tr("Started by");
    default:
        return {};
    }
}
