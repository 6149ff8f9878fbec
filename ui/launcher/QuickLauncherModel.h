#pragma once

#include "ScriptMatcher.h"

#include <QAbstractListModel>
#include <functional>

class RunStatistics;

// The launcher's rows: the matches of the query, best first.
class QuickLauncherModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        categoryRole = Qt::UserRole + 1,
        hotKeyRole,
        // "succeeded", "failed" or empty when no run has ended
        outcomeRole,
        // The positions of the name's letters that the query matches (QList<int>)
        matchedLettersRole,
    };

    QuickLauncherModel(const RunStatistics& statistics,
                       std::function<QString(const QString& scriptId)> hotKeyText,
                       QObject* parent = nullptr);

    void setLibrary(const ScriptList& scripts);
    void setQuery(const QString& query);
    ScriptPtr script(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const RunStatistics& statistics;
    std::function<QString(const QString&)> hotKeyText;
    ScriptMatcher matcher;
    QString query;
    QList<ScriptMatcher::Match> matches;
};
