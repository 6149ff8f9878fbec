/*
 * Holds the ranked result of the last query and answers the view from it. A new library or a new
 * query both end in setQuery(), which ranks again inside a model reset. Hot keys and outcomes are
 * looked up when the view asks, while the order stays as it was ranked until the next reset.
 */
#include "QuickLauncherModel.h"

#include "RunStatistics.h"

QuickLauncherModel::QuickLauncherModel(const RunStatistics& statisticsRef,
                                       std::function<QString(const QString&)> hotKeys,
                                       QObject* parent)
    : QAbstractListModel(parent), statistics(statisticsRef), hotKeyText(std::move(hotKeys)) {}

void QuickLauncherModel::setLibrary(const ScriptList& scripts) {
    matcher = ScriptMatcher(scripts);
    setQuery(query);
}

void QuickLauncherModel::setQuery(const QString& text) {
    query = text;
    // One instant serves the whole ranking, so that every script's frecency is measured against
    // the same time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    beginResetModel();
    matches = matcher.match(
        query, [this, &now](const QString& id) { return statistics.frecency(id, now); });
    endResetModel();
}

ScriptPtr QuickLauncherModel::script(int row) const {
    // An invalid index has row -1 and gives null here, which data() turns into an empty value.
    return row >= 0 && row < matches.size() ? matches.at(row).script : nullptr;
}

int QuickLauncherModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a row has no children.
    return parent.isValid() ? 0 : static_cast<int>(matches.size());
}

QVariant QuickLauncherModel::data(const QModelIndex& index, int role) const {
    const ScriptPtr record = script(index.row());
    if (!record) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return record->name();
    case categoryRole:
        return record->category();
    case hotKeyRole:
        return hotKeyText ? hotKeyText(record->id()) : QString();
    case outcomeRole: {
        const auto entry = statistics.entry(record->id());
        if (!entry || !entry->lastSucceeded) {
            return QString();
        }
        return *entry->lastSucceeded ? QStringLiteral("succeeded") : QStringLiteral("failed");
    }
    case matchedLettersRole: {
        // Converted to int because the delegate reads the value back as QList<int>.
        QList<int> letters;
        for (const qsizetype at : ScriptMatcher::matchedLetters(query, record->name())) {
            letters.append(static_cast<int>(at));
        }
        return QVariant::fromValue(letters);
    }
    default:
        return {};
    }
}
