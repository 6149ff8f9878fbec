#pragma once

#include "HistoryQuery.h"
#include "RunSummary.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>

// The rows of the history window: every recorded run the query admits, newest first, handed to
// the view a page at a time (fetchMore) so that ten thousand runs cost no more than a page.
class HistoryBrowserModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { scriptColumn, startColumn, durationColumn, outcomeColumn, triggerColumn };
    static constexpr int columnCount_ = 5;
    static constexpr int pageSize = 200;

    using QAbstractTableModel::QAbstractTableModel;

    // The runs, newest first, as the history lists them.
    void setRuns(const QList<RunSummary>& runs);
    void setQuery(const HistoryQuery& query);
    const HistoryQuery& query() const { return queryValue; }

    int admittedCount() const { return static_cast<int>(admitted.size()); }
    int totalCount() const { return static_cast<int>(all.size()); }
    const RunSummary* summaryAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Tests set the time that "today" is measured from.
    void setNow(const QDateTime& value) { now = value; }

private:
    void refilter();
    QVariant displayText(const RunSummary& summary, int column) const;

    QList<RunSummary> all;
    QList<int> admitted; // indexes into all
    int shown = 0;       // rows handed to the view so far
    HistoryQuery queryValue;
    QDateTime now;
};
