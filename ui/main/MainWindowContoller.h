#pragma once

#include "AppError.h"
#include "MainWindow.h"
#include "NilTargetActions.h"
#include "NotificationsObserver.h"
#include "RunningScript.h"
#include "Script.h"
#include "SidebarTrackingSeparator.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSplitter>
#include <QStringList>
#include <QToolBar>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class HistoryBrowser;
class HistorySection;
class QKeyEvent;
class RunHistory;
class ScriptExecutorManager;
class ScriptsManager;
class SidebarViewController;
struct Notification;

// The main window's controller: it builds the window (toolbar "main", the sidebar and the
// content pane side by side), follows the sidebar's selection ("SelectionChanged"), shows the
// editor pane of a selected record, the log viewer of a selected running script or the
// placeholder, hands the store and the executor to every pane that adopts the injection
// interfaces, and carries out the window's actions.
class MainWindowContoller : public QObject, public NilTargetActions {
    Q_OBJECT
public:
    // Toolbar identifiers.
    static const char* const toolbarIdentifier;         // "main"
    static const char* const sidebarItemIdentifier;     // "sidebar"
    static const char* const addScriptItemIdentifier;   // "addScript"
    static const char* const startScriptItemIdentifier; // "startScript"
    static const char* const stopScriptItemIdentifier;  // "stopScript"
    static const char* const deleteItemIdentifier;      // "delete"
    static const char* const pinWindowItemIdentifier;   // "pinWindow"
    static const char* const sidebarTrackingSeparatorIdentifier;
    static const char* const flexibleSpaceIdentifier;
    // The narrowest sidebar width kept across starts; narrower only while dragged so.
    static constexpr int minimumSavedSidebarWidth = 200;
    static const char* const spaceIdentifier;

    // Managers may be set later; without them the actions that need them do nothing.
    explicit MainWindowContoller(QObject* parent = nullptr);
    MainWindowContoller(ScriptsManager& store, ScriptExecutorManager& executor,
                        QObject* parent = nullptr);
    ~MainWindowContoller() override;

    // The window; owned by the controller, except for one made by makeMainWindow().
    MainWindow* window() const { return windowValue; }

    // A main window that owns its controller (for owners that keep only the window); the
    // controller is found again with of().
    static std::unique_ptr<QWidget> makeMainWindow(ScriptsManager& store,
                                                   ScriptExecutorManager& executor);
    static MainWindowContoller* of(QWidget* window);

    ScriptsManager* scriptsManager() const { return store; }
    // Stores the manager and hands it to every pane that adopts the injection interface.
    void setScriptsManager(ScriptsManager* value);
    ScriptExecutorManager* scriptExecutor() const { return executor; }
    void setScriptExecutor(ScriptExecutorManager* value);

    // The run history the window shows (its sidebar section, the panes' "Last run" lines);
    // none at first.
    void setRunHistory(RunHistory* history);
    RunHistory* runHistory() const { return historyValue; }
    HistorySection* historySection() const;
    // The window with every recorded run, made and shown on the first "Show All…".
    void showHistoryBrowser();
    HistoryBrowser* historyBrowser() const;

    // What the sidebar has selected: a record, a running script, or null.
    const std::shared_ptr<QObject>& selectedObject() const { return selected; }

    // Toolbar.
    QToolBar* toolbar() const { return toolbarValue; }
    static QStringList toolbarDefaultItemIdentifiers();
    static QStringList toolbarAllowedItemIdentifiers();
    // A new item for one of the six item identifiers; null for anything else.
    QAction* makeToolbarItem(const QString& identifier);
    // The toolbar's item of that identifier, if present.
    QAction* toolbarItem(const QString& identifier) const;
    bool validateToolbarItem(const QString& identifier) const;
    void validateVisibleItems();
    // The symbol the pin item shows: "pin.fill" while pinned, "pin" otherwise.
    QString pinItemSymbol() const;

    // The panes inside the window.
    QSplitter* findSplitViewController() const;
    template <typename T> T* findViewController() const {
        for (const QPointer<QWidget>& w : viewControllers()) {
            if (auto* match = qobject_cast<T*>(w.data())) {
                return match;
            }
        }
        return nullptr;
    }
    SidebarViewController* sidebar() const;
    // The pane beside the sidebar.
    QWidget* contentPane() const;
    void showContent(const std::shared_ptr<QObject>& object);

    // Actions.
    void addNewScript();
    void startScript();
    void stopScript();
    void deleteSelection(QObject* sender = nullptr) override; // `delete:`
    void run(QObject* sender) override;
    void deleteScript(QObject* sender) override;
    void deleteRunningScript(QObject* sender) override;
    void clearQueue(QObject* sender) override;
    void duplicate(QObject* sender) override;
    void saveTo(QObject* sender) override;
    void exportScript() {}
    void pinWindow();
    void toggleMainWindowSidebar();
    // The Delete key deletes the selection; other keys are not handled here.
    bool keyDown(QKeyEvent* event);

    // The record or running script that an action's sender carries.
    ScriptPtr record(QObject* sender) const;
    RunningScriptPtr runningScript(QObject* sender) const;

    // Platform hooks, replaceable (tests): the save dialog (given the accessory; answers the
    // chosen file) and the error alert.
    // An empty chooser brings back the real dialog.
    using SaveLocationChooser = std::function<std::optional<QString>(QWidget* accessory)>;
    void setSaveLocationChooser(SaveLocationChooser chooser);
    void setErrorPresenter(std::function<void(const AppError&)> presenter) {
        presentError = std::move(presenter);
    }

private:
    void windowDidLoad();
    void buildToolbar();
    void selectionChanged(const Notification& notification);
    std::shared_ptr<QObject> resolve(const Notification& notification) const;
    void deleteRecord(const ScriptPtr& script);
    void removeRunningScript(const RunningScriptPtr& running);
    void saveSidebarWidth();
    void showForceStop(QAction& stop, bool force);
    void handOverScriptsManager();
    void handOverScriptExecutor();
    // The window's panes, breadth-first from the content. Guarded: handing a manager over
    // may replace panes while the list is walked.
    std::deque<QPointer<QWidget>> viewControllers() const;

    ScriptsManager* store = nullptr;
    ScriptExecutorManager* executor = nullptr;
    NotificationsObserver notificationsObservers;
    std::shared_ptr<QObject> selected;
    RunHistory* historyValue = nullptr;
    QPointer<HistorySection> historySectionValue;
    QPointer<HistoryBrowser> historyBrowserValue;
    QMetaObject::Connection runningScriptStateObserver;
    QMetaObject::Connection runningScriptStopObserver;

    std::unique_ptr<MainWindow> ownedWindow;
    QPointer<MainWindow> windowValue;
    QPointer<QToolBar> toolbarValue;
    QPointer<QSplitter> splitView;
    QPointer<SidebarTrackingSeparator> trackingSeparator;
    int collapsedSidebarWidth = 0;
    SaveLocationChooser chooseSaveLocation;
    // The name the save dialog suggests while it is open.
    QString suggestedFileName;
    std::function<void(const AppError&)> presentError;
};
