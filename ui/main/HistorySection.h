#pragma once

#include "HistoryRun.h"
#include "NotificationsObserver.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <optional>

class QMenu;
class QWidget;
class RunHistory;
class SidebarHeaderNode;
class SidebarNode;
class SidebarViewController;

// The sidebar's "History" section, under "Running Scripts": the newest recorded runs of all
// scripts (at most shownRuns, those of the scripts the sidebar's filter admits), newest first,
// each with its outcome's icon, the script's name, its start time and how long it ran, then a
// "Show All…" row that asks for the window listing every recorded run. Loaded in the background at
// first and again whenever a run has been recorded or the history cleared. Adds "Clear History of
// <name>" to the context menus of scripts and runs and "Clear All History…" (after asking) to those
// of the section. Selects a run when a pane asks for it (HistoryRun::showRunNotification).
class HistorySection : public QObject {
    Q_OBJECT
public:
    // Few, so that the scripts stay in view under a week of runs.
    static constexpr int shownRuns = 10;
    // The newest runs kept at hand, so that the filter finds runs beyond those shown.
    static constexpr int loadedRuns = 500;

    HistorySection(SidebarViewController* sidebar, RunHistory* history, QObject* parent = nullptr);
    ~HistorySection() override;

    SidebarHeaderNode* node() const { return header; }
    RunHistory* history() const { return historyValue; }
    // The runs listed, newest first.
    QList<HistoryRunPtr> runs() const;
    bool isLoaded() const { return loaded; }

    void reload();
    // Removes the recorded runs of a script (by id).
    void clearScript(const QString& scriptId);
    // Asks, then removes every recorded run.
    void clearAll();
    // Selects a run, listing it first when it is older than the runs listed.
    void showRun(const HistoryRunPtr& run);

    // The question before everything is removed; true to go on (tests answer for the user).
    void setConfirmation(std::function<bool(QWidget* parent)> confirm) {
        confirmClearAll = std::move(confirm);
    }

signals:
    // The rows have been rebuilt from the history.
    void reloaded();
    // "Show All…" was clicked: the window with every recorded run is wanted.
    void showAllRequested();

private:
    void rebuild(const QList<RunSummary>& summaries);
    void showRows();
    void filterChanged(const QString& query);
    void extendMenu(SidebarNode* node, QMenu& menu);

    QPointer<SidebarViewController> sidebar;
    RunHistory* historyValue;
    SidebarHeaderNode* header = nullptr;
    // One object per run id, kept across reloads so that a selected row stays selected.
    std::map<QString, HistoryRunPtr> objects;
    QList<RunSummary> recent; // the newest loadedRuns, newest first
    HistoryRunPtr shownExtra; // a run asked for that is older than the ones listed
    bool loaded = false;
    bool expandedOnce = false;
    std::optional<bool> expandedBeforeFilter; // while the sidebar filters
    NotificationsObserver observers;
    std::function<bool(QWidget*)> confirmClearAll;
};
