/*
 * Builds the main window (toolbar, sidebar, content pane) and turns selections, clicks and keys
 * into calls on the script store, the executor and the run history. A selection notification is
 * resolved to a shared pointer kept in the selected member; from it the pane beside the sidebar is
 * rebuilt and the toolbar revalidated. Toolbar actions work on that member, while the slots with a
 * sender work on the object the sender carries or is. The window has to be built before the
 * managers are set, because the setters find their receivers by walking its widget tree.
 */
#include "MainWindowContoller.h"

#include "AppHotKeyManager.h"
#include "AppLogger.h"
#include "Bookmark.h"
#include "ContentPaneFactory.h"
#include "FileIO.h"
#include "GuideKey.h"
#include "HistoryBrowser.h"
#include "HistorySection.h"
#include "MainWindow.h"
#include "NotificationCenter.h"
#include "ParameterMemory.h"
#include "ParameterPrompt.h"
#include "PreferenceKeys.h"
#include "SaveLocationPanel.h"
#include "ScriptExecutorInjectionProtocol.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"
#include "ScriptsManager.h"
#include "ScriptsManagerInjectionProtocol.h"
#include "SidebarTrackingSeparator.h"
#include "SidebarViewController.h"
#include "StartFailureNotice.h"
#include "TemplateIconEngine.h"
#include "UserDefaults.h"
#include "WindowNoticeBar.h"
#include "WindowNotices.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cerrno>
#include <sys/stat.h>

// The identifiers of the action items become the object names of their QActions, and toolbarItem()
// and validateVisibleItems() find the actions again by those names.
const char* const MainWindowContoller::toolbarIdentifier = "main";
const char* const MainWindowContoller::sidebarItemIdentifier = "sidebar";
const char* const MainWindowContoller::addScriptItemIdentifier = "addScript";
const char* const MainWindowContoller::startScriptItemIdentifier = "startScript";
const char* const MainWindowContoller::stopScriptItemIdentifier = "stopScript";
const char* const MainWindowContoller::deleteItemIdentifier = "delete";
const char* const MainWindowContoller::pinWindowItemIdentifier = "pinWindow";
const char* const MainWindowContoller::sidebarTrackingSeparatorIdentifier =
    "sidebarTrackingSeparator";
const char* const MainWindowContoller::flexibleSpaceIdentifier = "flexibleSpace";
const char* const MainWindowContoller::spaceIdentifier = "space";

// The toolbar icons are compiled into this static library; its resources need registering once.
static void registerMainWindowIcons() {
    static const bool registered = [] {
        // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside the
        // anonymous one below. The static's initialiser runs it once, however often an icon is
        // asked for.
        Q_INIT_RESOURCE(main_window_icons);
        return true;
    }();
    (void)registered;
}

namespace {

// The freedesktop icon of a symbol, with our own drawing where the theme has none.
QIcon symbolImage(const QString& symbol) {
    registerMainWindowIcons();
    static const QMap<QString, QString> themeNames{
        {QStringLiteral("sidebar.left"), QStringLiteral("sidebar-show")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("play"), QStringLiteral("media-playback-start")},
        {QStringLiteral("stop"), QStringLiteral("media-playback-stop")},
        {QStringLiteral("trash"), QStringLiteral("edit-delete")},
        // The two pin states must look different; themes rarely carry both, so ours are used.
    };
    // The icon takes ownership of the engine. For the symbol "plus" the drawing is
    // ":/icons/toolbar/plus.svg", so each symbol used here needs a resource of exactly that name,
    // the ones with a theme name included, as they fall back to it.
    const QIcon own(new TemplateIconEngine(QStringLiteral(":/icons/toolbar/%1.svg").arg(symbol)));
    const QString themeName = themeNames.value(symbol);
    // Symbols missing from the table ("pin", "pin.fill", "stop.force") give an empty name here and
    // go straight to the own drawing.
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName)) {
        return QIcon::fromTheme(themeName, own);
    }
    return own;
}

// The sidebar's width, kept with the window's frame.
const char* const sidebarWidthKey = PreferenceKeys::mainWindowSidebarWidth;

bool isPinned() {
    return UserDefaults::standard().boolValue(QLatin1String(MainWindow::pinnedKey));
}

} // namespace

MainWindowContoller::MainWindowContoller(QObject* parent) : QObject(parent) {
    windowDidLoad();
}

MainWindowContoller::MainWindowContoller(ScriptsManager& scriptsStore,
                                         ScriptExecutorManager& scriptExecutor, QObject* parent)
    : QObject(parent) {
    // The window comes first: both setters hand their manager to the panes found in it.
    windowDidLoad();
    setScriptsManager(&scriptsStore);
    setScriptExecutor(&scriptExecutor);
}

// Creates the controller, which at first owns its window, then turns the ownership round: the
// caller owns the window and the controller is its child. ownedWindow is empty after the move, so
// the controller's destructor does not delete the window a second time.
std::unique_ptr<QWidget>
MainWindowContoller::makeMainWindow(ScriptsManager& scriptsStore,
                                    ScriptExecutorManager& scriptExecutor) {
    auto* controller = new MainWindowContoller(scriptsStore, scriptExecutor);
    std::unique_ptr<QWidget> window = std::move(controller->ownedWindow);
    // Destroying the window destroys its controller.
    controller->setParent(window.get());
    return window;
}

// Gives null for a window of another class, for a null window and for a main window whose
// controller is of another class.
MainWindowContoller* MainWindowContoller::of(QWidget* window) {
    auto* main = qobject_cast<MainWindow*>(window);
    return main ? qobject_cast<MainWindowContoller*>(main->windowController()) : nullptr;
}

// For a window handed out by makeMainWindow(), ownedWindow is already empty here and the reset
// does nothing. Otherwise the reset deletes the window while the controller's members are still
// alive.
MainWindowContoller::~MainWindowContoller() {
    QObject::disconnect(runningScriptStateObserver);
    // The panes go first, while everything they may call back into still exists.
    ownedWindow.reset();
}

// An empty function restores the default dialog, so chooseSaveLocation can be called after any
// call of this method.
void MainWindowContoller::setSaveLocationChooser(SaveLocationChooser chooser) {
    if (chooser) {
        chooseSaveLocation = std::move(chooser);
        return;
    }
    // The lambda reads suggestedFileName when it is called, not now: saveTo() fills the name just
    // before it asks and clears it afterwards.
    chooseSaveLocation = [this](QWidget* accessory) {
        return SaveLocationPanel::chooseSaveLocation(windowValue.data(), accessory,
                                                     suggestedFileName);
    };
}

// Runs once, from either constructor, and builds everything the other methods look up later. The
// order matters: the frame is restored before the splitter is sized, and the toolbar exists before
// its separator is told what to track.
void MainWindowContoller::windowDidLoad() {
    presentError = [this](const AppError& error) {
        QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                        error.description, QMessageBox::Ok, windowValue.data());
        if (!error.failureReason.isEmpty()) {
            box.setInformativeText(error.failureReason);
        }
        box.exec();
    };
    setSaveLocationChooser({});

    ownedWindow = std::make_unique<MainWindow>();
    windowValue = ownedWindow.get();
    MainWindow* w = windowValue;
    w->setWindowController(this);
    w->setWindowTitle(QCoreApplication::applicationName());
    w->setKeyDownHandler([this](QKeyEvent* event) { return keyDown(event); });
    // No toolbar or dock toggles on a right click: the toolbar is not customisable.
    w->setContextMenuPolicy(Qt::NoContextMenu);

    auto* split = new QSplitter(Qt::Horizontal, w);
    split->setObjectName(QStringLiteral("splitViewController"));
    // The splitter handle cannot drag the sidebar to nothing; it stops at the minimum width.
    // Hiding goes through toggleMainWindowSidebar(), which remembers the width to come back to.
    split->setChildrenCollapsible(false);
    auto* sidebarPane = new SidebarViewController(split);
    sidebarPane->setMinimumWidth(160);
    split->addWidget(sidebarPane);
    split->addWidget(ContentPaneFactory::makeNoSelection());
    // Factor 0 keeps the sidebar's width when the window is resized; the content pane, with factor
    // 1, takes the difference.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    splitView = split;
    // The window's notices (a file that could not be read, ...) stand above the panes.
    auto* central = new QWidget(w);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new WindowNoticeBar(WindowNotices::shared(), central));
    // F1 anywhere in the window, its panes included.
    new GuideKey(w, [](const QString& message) {
        WindowNotices::shared().post({QStringLiteral("user-guide"), message, {}});
    });
    column->addWidget(split, 1);
    w->setCentralWidget(central);
    // The frame and the sidebar's width as the user left them.
    w->setFrameAutosaveName(QStringLiteral("MainWindow"));
    // With nothing saved toInt() gives 0. A value below minimumSavedSidebarWidth is replaced by
    // 220, which in a window 960 wide makes the sizes 220 and 740. The window's width is read
    // after its frame has been restored, so the split fits the restored size.
    const int savedWidth = UserDefaults::standard().value(QLatin1String(sidebarWidthKey)).toInt();
    const int sidebarWidth = savedWidth >= minimumSavedSidebarWidth ? savedWidth : 220;
    split->setSizes({sidebarWidth, std::max(1, w->width() - sidebarWidth)});
    // MainWindow emits this at the start of saveFrame(), so the sidebar's width is stored at the
    // same moments as the frame: when the window is hidden and at quit.
    connect(w, &MainWindow::frameWillBeSaved, this, [this] { saveSidebarWidth(); });

    // This creates trackingSeparator, which the next lines dereference without a check.
    buildToolbar();
    trackingSeparator->setTrackedWidget(sidebarPane);
    connect(split, &QSplitter::splitterMoved, trackingSeparator.data(),
            [this] { trackingSeparator->updateWidth(); });

    notificationsObservers.add(notificationsObservers.center().addObserver(
        QLatin1String(SidebarViewController::selectionChangedNotification),
        [this](const Notification& n) { selectionChanged(n); }));

    // The constructors set the managers after this method returns, so the setters repeat the
    // handover with the real ones.
    handOverScriptsManager();
    handOverScriptExecutor();
    validateVisibleItems();
}

// Toolbar.

QStringList MainWindowContoller::toolbarDefaultItemIdentifiers() {
    // buildToolbar() adds the items in this order. The plain space is listed twice because each
    // occurrence gets a gap widget of its own.
    return {QLatin1String(addScriptItemIdentifier),
            QLatin1String(sidebarItemIdentifier),
            QLatin1String(sidebarTrackingSeparatorIdentifier),
            QLatin1String(flexibleSpaceIdentifier),
            QLatin1String(deleteItemIdentifier),
            QLatin1String(spaceIdentifier),
            QLatin1String(startScriptItemIdentifier),
            QLatin1String(stopScriptItemIdentifier),
            QLatin1String(spaceIdentifier),
            QLatin1String(pinWindowItemIdentifier)};
}

QStringList MainWindowContoller::toolbarAllowedItemIdentifiers() {
    return {
        QLatin1String(sidebarItemIdentifier),    QLatin1String(sidebarTrackingSeparatorIdentifier),
        QLatin1String(flexibleSpaceIdentifier),  QLatin1String(spaceIdentifier),
        QLatin1String(addScriptItemIdentifier),  QLatin1String(startScriptItemIdentifier),
        QLatin1String(stopScriptItemIdentifier), QLatin1String(deleteItemIdentifier),
        QLatin1String(pinWindowItemIdentifier)};
}

// Looks the identifier up in the table and makes an action owned by the controller. Identifiers
// without a row, such as the separator and the spaces, give null; buildToolbar() makes widgets for
// those itself.
QAction* MainWindowContoller::makeToolbarItem(const QString& identifier) {
    struct Item {
        const char* identifier;
        const char* symbol;
        const char* toolTip;
        // This type fits slots without parameters. deleteSelection() takes one, so the delete row
        // holds null and is connected through a lambda further down.
        void (MainWindowContoller::*action)();
        // The key that triggers it anywhere in the window (portable text form), if any.
        const char* shortcut;
    };
    // QT_TR_NOOP only marks the texts for translation. The table is filled once, and tr()
    // translates when an action is made.
    static const Item items[] = {
        {sidebarItemIdentifier, "sidebar.left", QT_TR_NOOP("Show or hide the sidebar"),
         &MainWindowContoller::toggleMainWindowSidebar, "F9"},
        {addScriptItemIdentifier, "plus", QT_TR_NOOP("New script"),
         &MainWindowContoller::addNewScript, "Ctrl+N"},
        {startScriptItemIdentifier, "play", QT_TR_NOOP("Run the script"),
         &MainWindowContoller::startScript, "Ctrl+R"},
        {stopScriptItemIdentifier, "stop", QT_TR_NOOP("Stop the script"),
         &MainWindowContoller::stopScript, "Ctrl+."},
        // The Delete key reaches keyDown() unless a text field takes it first; a shortcut
        // would take it from the text fields.
        {deleteItemIdentifier, "trash", QT_TR_NOOP("Delete"), nullptr, nullptr},
        {pinWindowItemIdentifier, "pin", QT_TR_NOOP("Keep the window above the others"),
         &MainWindowContoller::pinWindow, nullptr},
    };
    for (const Item& item : items) {
        if (identifier != QLatin1String(item.identifier)) {
            continue;
        }
        QString symbol = QLatin1String(item.symbol);
        // The table's "pin" is replaced by the symbol that matches the preference, so that a
        // window that starts pinned shows the filled pin.
        if (identifier == QLatin1String(pinWindowItemIdentifier)) {
            symbol = pinItemSymbol();
        }
        auto* action = new QAction(symbolImage(symbol), tr(item.toolTip), this);
        action->setObjectName(identifier);
        // Remembers which drawing the action shows. showForceStop() compares against it to leave
        // an unchanged icon alone, so whoever sets another icon must update it too.
        action->setProperty("symbol", symbol);
        QString key;
        if (item.shortcut) {
            action->setShortcut(QKeySequence(QLatin1String(item.shortcut)));
            action->setShortcutContext(Qt::WindowShortcut);
            key = action->shortcut().toString(QKeySequence::NativeText);
        } else if (identifier == QLatin1String(deleteItemIdentifier)) {
            key = QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText);
        }
        // The key is appended in the platform's notation, for example "Run the script (Ctrl+R)".
        // Delete is named in the tooltip although the action has no shortcut.
        action->setToolTip(key.isEmpty() ? tr(item.toolTip)
                                         : QStringLiteral("%1 (%2)").arg(tr(item.toolTip), key));
        if (identifier == QLatin1String(pinWindowItemIdentifier) &&
            MainWindow::pinningUnavailable()) {
            action->setToolTip(tr("Keep the window above the others (an X11 session only: on "
                                  "Wayland the desktop decides)"));
        }
        if (item.action) {
            connect(action, &QAction::triggered, this, item.action);
        } else {
            connect(action, &QAction::triggered, this, [this] { deleteSelection(); });
        }
        return action;
    }
    return nullptr;
}

void MainWindowContoller::buildToolbar() {
    auto* bar = new QToolBar(tr("Toolbar"), windowValue.data());
    bar->setObjectName(QLatin1String(toolbarIdentifier));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setMovable(false);
    bar->setFloatable(false);
    // PreventContextMenu ends the right click at the toolbar; NoContextMenu would pass it on to
    // the parent widget.
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    bar->toggleViewAction()->setVisible(false);
    for (const QString& identifier : toolbarDefaultItemIdentifiers()) {
        if (identifier == QLatin1String(sidebarTrackingSeparatorIdentifier)) {
            auto* separator = new SidebarTrackingSeparator(bar);
            trackingSeparator = separator;
            bar->addWidget(separator);
        } else if (identifier == QLatin1String(flexibleSpaceIdentifier)) {
            auto* spring = new QWidget(bar);
            spring->setObjectName(identifier);
            // The expanding widget takes all spare width and so pushes the items after it to the
            // far end of the bar.
            spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            bar->addWidget(spring);
        } else if (identifier == QLatin1String(spaceIdentifier)) {
            auto* gap = new QWidget(bar);
            gap->setObjectName(identifier);
            gap->setFixedWidth(12);
            bar->addWidget(gap);
        } else if (QAction* action = makeToolbarItem(identifier)) {
            bar->addAction(action);
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
                button->setAutoRaise(false); // bordered
                // The buttons can be reached with Tab, but a click leaves the focus where it was,
                // for example in the script's text.
                button->setFocusPolicy(Qt::TabFocus);
            }
        }
    }
    windowValue->addToolBar(Qt::TopToolBarArea, bar);
    toolbarValue = bar;
}

// Gives null before the toolbar is built and for identifiers that have no action on it, the spaces
// among them.
QAction* MainWindowContoller::toolbarItem(const QString& identifier) const {
    if (!toolbarValue) {
        return nullptr;
    }
    for (QAction* action : toolbarValue->actions()) {
        if (action->objectName() == identifier) {
            return action;
        }
    }
    return nullptr;
}

// Decides from the current selection alone. With nothing selected the casts give null, so start,
// stop and delete are off; items not named here stay enabled.
bool MainWindowContoller::validateToolbarItem(const QString& identifier) const {
    if (identifier == QLatin1String(startScriptItemIdentifier)) {
        return std::dynamic_pointer_cast<Script>(selected) != nullptr;
    }
    if (identifier == QLatin1String(stopScriptItemIdentifier)) {
        // A run that ignored its stop for a while can be forced with the same button.
        const auto running = std::dynamic_pointer_cast<RunningScript>(selected);
        return running && (running->isRunning() || running->canForceStop());
    }
    if (identifier == QLatin1String(deleteItemIdentifier)) {
        // A recorded run goes with its script's "Clear History" only.
        return selected != nullptr && !std::dynamic_pointer_cast<HistoryRun>(selected);
    }
    return true;
}

// Has to run after each change of the selection or of the selected run's state, since the actions
// do not follow either by themselves.
void MainWindowContoller::validateVisibleItems() {
    if (!toolbarValue) {
        return;
    }
    for (QAction* action : toolbarValue->actions()) {
        // The actions that QToolBar::addWidget() makes for the gaps have no object name; the name
        // was given to the widget. They are left alone here.
        if (!action->objectName().isEmpty()) {
            action->setEnabled(validateToolbarItem(action->objectName()));
        }
    }
    if (QAction* stop = toolbarItem(QLatin1String(stopScriptItemIdentifier))) {
        // For any selection other than a run this is null and the flag false, which turns a "Force
        // Stop" button back into the plain one.
        const auto running = std::dynamic_pointer_cast<RunningScript>(selected);
        showForceStop(*stop, running && running->canForceStop());
    }
}

// A run that ignored its stop: the button says "Force Stop" beside a symbol of its own, so that
// the change is seen without its tooltip.
void MainWindowContoller::showForceStop(QAction& stop, bool force) {
    const QString tip = force ? tr("Force stop: the script did not stop (SIGTERM, then SIGKILL)")
                              : tr("Stop the script");
    const QString key = stop.shortcut().toString(QKeySequence::NativeText);
    stop.setToolTip(key.isEmpty() ? tip : QStringLiteral("%1 (%2)").arg(tip, key));
    const QString symbol = force ? QStringLiteral("stop.force") : QStringLiteral("stop");
    // Icon and text change when the state flips, not at each validation. The action starts with
    // the symbol "stop" from makeToolbarItem(), so a first call without force skips this block.
    if (stop.property("symbol").toString() != symbol) {
        stop.setIcon(symbolImage(symbol));
        stop.setProperty("symbol", symbol);
        stop.setText(force ? tr("Force Stop") : tr("Stop the script"));
    }
    // toolbarValue is used unchecked: the caller, validateVisibleItems(), has already returned if
    // there is no toolbar.
    if (auto* button = qobject_cast<QToolButton*>(toolbarValue->widgetForAction(&stop))) {
        button->setToolButtonStyle(force ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }
}

QString MainWindowContoller::pinItemSymbol() const {
    return isPinned() ? QStringLiteral("pin.fill") : QStringLiteral("pin");
}

// Managers.

void MainWindowContoller::setScriptsManager(ScriptsManager* value) {
    // Stored before the handover, which reads the member. Panes made later do not come through
    // here: showContent() passes the managers to the factory.
    store = value;
    handOverScriptsManager();
}

void MainWindowContoller::setScriptExecutor(ScriptExecutorManager* value) {
    executor = value;
    handOverScriptExecutor();
}

// Lists the central widget and all widgets below it, level by level. The result holds QPointers
// because a setter called on one widget may delete another that comes later in the list; that
// entry then reads as null.
std::deque<QPointer<QWidget>> MainWindowContoller::viewControllers() const {
    std::deque<QPointer<QWidget>> found;
    if (!windowValue || !windowValue->centralWidget()) {
        return found;
    }
    std::deque<QWidget*> queue{windowValue->centralWidget()};
    while (!queue.empty()) {
        QWidget* current = queue.front();
        queue.pop_front();
        found.push_back(current);
        // Direct children only, since the queue already leads down the tree. A recursive search
        // would list the deeper widgets several times.
        for (QWidget* child : current->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            queue.push_back(child);
        }
    }
    return found;
}

void MainWindowContoller::handOverScriptsManager() {
    for (const QPointer<QWidget>& w : viewControllers()) {
        // A cast across from QWidget to the interface. It gives null for widgets that do not
        // implement it and for a widget deleted since the list was made.
        if (auto* adopter = dynamic_cast<ScriptsManagerInjectionProtocol*>(w.data())) {
            adopter->setScriptsManager(store);
        }
    }
}

void MainWindowContoller::handOverScriptExecutor() {
    for (const QPointer<QWidget>& w : viewControllers()) {
        if (auto* adopter = dynamic_cast<ScriptExecutorInjectionProtocol*>(w.data())) {
            adopter->setScriptExecutor(executor);
        }
    }
}

QSplitter* MainWindowContoller::findSplitViewController() const {
    return findViewController<QSplitter>();
}

SidebarViewController* MainWindowContoller::sidebar() const {
    return findViewController<SidebarViewController>();
}

// The pane at index 1, right after the sidebar. The pointer is good until the next showContent(),
// which replaces that pane, so look it up again rather than keep it.
QWidget* MainWindowContoller::contentPane() const {
    QSplitter* split = findSplitViewController();
    return split && split->count() > 1 ? split->widget(1) : nullptr;
}

void MainWindowContoller::setRunHistory(RunHistory* history) {
    // The old section goes before a new one is made, so that the sidebar does not get two. With a
    // null history it is removed and none takes its place.
    delete historySectionValue.data();
    historyValue = history;
    if (SidebarViewController* list = sidebar(); list && history) {
        historySectionValue = new HistorySection(list, history, this);
        connect(historySectionValue, &HistorySection::showAllRequested, this,
                &MainWindowContoller::showHistoryBrowser);
    }
    // The pane on show was made before this history was set. Editors made later get it in
    // showContent().
    ContentPaneFactory::attachHistory(contentPane(), history);
}

void MainWindowContoller::showHistoryBrowser() {
    if (!historyValue || !windowValue) {
        return;
    }
    // Closing the browser deletes it and clears this pointer, so the next request makes a new one.
    // While it is open, a further request brings the same window forward.
    if (!historyBrowserValue) {
        historyBrowserValue = new HistoryBrowser(historyValue, windowValue.data());
        historyBrowserValue->setAttribute(Qt::WA_DeleteOnClose);
        // The browser hands over a plain summary, while the section works with shared HistoryRun
        // objects, so one is made for it. Both pointers are checked at the time of the click,
        // because the section may have been removed by setRunHistory() while the browser stayed
        // open.
        historyBrowserValue->setRunChosen([this](const RunSummary& summary) {
            if (historySectionValue) {
                historySectionValue->showRun(std::make_shared<HistoryRun>(summary));
            }
            if (windowValue) {
                windowValue->raise();
                windowValue->activateWindow();
            }
        });
    }
    historyBrowserValue->show();
    historyBrowserValue->raise();
    historyBrowserValue->activateWindow();
}

HistoryBrowser* MainWindowContoller::historyBrowser() const {
    return historyBrowserValue.data();
}

HistorySection* MainWindowContoller::historySection() const {
    return historySectionValue.data();
}

// Selection.

std::shared_ptr<QObject> MainWindowContoller::resolve(const Notification& notification) const {
    // The shared pointer carried in the notification is preferred: it owns the object. A bare
    // object pointer cannot be turned into an owner, so the fallback below has to find the pointer
    // that already is one.
    const QVariant carried =
        notification.userInfo.value(QLatin1String(SidebarViewController::selectionKey));
    // Two tests, because a variant may have the right type and still hold a null pointer; the
    // search then goes on with the next type.
    if (carried.canConvert<ScriptPtr>()) {
        if (ScriptPtr record = carried.value<ScriptPtr>()) {
            return record;
        }
    }
    if (carried.canConvert<RunningScriptPtr>()) {
        if (RunningScriptPtr running = carried.value<RunningScriptPtr>()) {
            return running;
        }
    }
    if (carried.canConvert<HistoryRunPtr>()) {
        if (HistoryRunPtr run = carried.value<HistoryRunPtr>()) {
            return run;
        }
    }
    // A poster that only gave the object: find its owner in the managers' lists.
    const QObject* object = notification.object.data();
    if (!object) {
        return nullptr;
    }
    if (store) {
        for (const ScriptPtr& record : store->scripts.value()) {
            if (record.get() == object) {
                return record;
            }
        }
    }
    if (executor) {
        // Runs and starts that failed are kept in two lists, and either may be selected. A
        // recorded run is in neither list and is found through the carried pointer alone.
        for (const RunningScriptPtr& running : executor->runningScripts.value()) {
            if (running.get() == object) {
                return running;
            }
        }
        for (const RunningScriptPtr& failed : executor->failedStarts.value()) {
            if (failed.get() == object) {
                return failed;
            }
        }
    }
    // An object nobody owns any more counts as no selection.
    return nullptr;
}

void MainWindowContoller::selectionChanged(const Notification& notification) {
    selected = resolve(notification);
    showContent(selected);
    // Without this, the run selected before would go on revalidating the toolbar. Disconnecting a
    // connection that was never made is harmless.
    QObject::disconnect(runningScriptStateObserver);
    QObject::disconnect(runningScriptStopObserver);
    runningScriptStateObserver = {};
    runningScriptStopObserver = {};
    if (const auto running = std::dynamic_pointer_cast<RunningScript>(selected)) {
        // The end of a run may be reported on another thread: the toolbar is revalidated on
        // this object's (the main) thread.
        runningScriptStateObserver = connect(
            running.get(), &RunningScript::isRunningChanged, this,
            [this] { validateVisibleItems(); }, Qt::AutoConnection);
        // Needed beside the observer above: whether a run can be forced may change while it is
        // still running.
        runningScriptStopObserver = connect(running.get(), &RunningScript::stopStateChanged, this,
                                            [this] { validateVisibleItems(); });
    }
    // Done after connecting, so that a change of the run's state in between is not missed.
    validateVisibleItems();
}

void MainWindowContoller::showContent(const std::shared_ptr<QObject>& object) {
    QSplitter* split = findSplitViewController();
    if (!split) {
        return;
    }
    // Exactly one of the four branches makes a pane. A null object, as after deselecting, casts to
    // null in each and ends at the pane for no selection.
    QWidget* pane = nullptr;
    if (const auto record = std::dynamic_pointer_cast<Script>(object)) {
        pane = ContentPaneFactory::makeEditor(record, store, executor);
        ContentPaneFactory::attachHistory(pane, historyValue);
    } else if (const auto running = std::dynamic_pointer_cast<RunningScript>(object)) {
        pane = ContentPaneFactory::makeLogViewer(running, executor);
    } else if (const auto run = std::dynamic_pointer_cast<HistoryRun>(object)) {
        pane = ContentPaneFactory::makeHistoryLog(run, historyValue, store, executor);
    } else {
        pane = ContentPaneFactory::makeNoSelection();
    }
    // Read before the old pane leaves, since removing it changes the splitter's sizes.
    const QList<int> sizes = split->sizes();
    // Every item but the first (the sidebar) goes; later, since the call may come from one.
    while (split->count() > 1) {
        QWidget* old = split->widget(split->count() - 1);
        old->hide();
        // Taking the parent away removes the pane from the splitter at once, which is what lets
        // the loop end; deleteLater() alone would leave count() unchanged.
        old->setParent(nullptr);
        old->deleteLater();
    }
    split->addWidget(pane);
    split->setStretchFactor(1, 1);
    // Before the window is shown the splitter still holds the sizes it was given.
    if (split->isVisible() && sizes.size() >= 2) {
        // Gives the new pane the width of the old one: with 220 and 740 before, the sidebar stays
        // at 220 instead of being laid out anew.
        split->setSizes({sizes.at(0), std::max(1, sizes.at(1))});
    }
}

// Actions.

void MainWindowContoller::addNewScript() {
    if (!store) {
        return;
    }
    const ScriptPtr record = store->addNewScript();
    // Shows the editor without touching the selected member, which changes in selectionChanged()
    // when the sidebar reports the new row.
    showContent(record);
    if (SidebarViewController* list = sidebar()) {
        list->select(record.get());
    }
    // Looked up after select(), because the selection may already have replaced the pane shown
    // above.
    QWidget* editor = ContentPaneFactory::findEditor(contentPane());
    if (editor && editor->window() == windowValue.data()) {
        if (QWidget* codeEditor = ContentPaneFactory::codeEditor(editor)) {
            codeEditor->setFocus(Qt::OtherFocusReason);
        }
    }
}

void MainWindowContoller::startScript() {
    const auto record = std::dynamic_pointer_cast<Script>(selected);
    if (!record || !executor) {
        return;
    }
    // The callback holds the script by value and not the controller, so it can still report a
    // failure if the start is answered after the window has gone.
    ParameterPrompt::start(
        *executor, StartRequest{record, RunOrigin::window, {}, {}, {}},
        [record](const ExecutionResult& result) {
            if (!result) {
                AppLogger::error(result.error(), "startScript(_:)", __LINE__);
                StartFailureNotice::tell(record, result);
            }
        },
        windowValue.data());
}

void MainWindowContoller::stopScript() {
    const auto running = std::dynamic_pointer_cast<RunningScript>(selected);
    if (!running || !executor) {
        return;
    }
    // The button calls this in both its states; nothing here says whether a first stop or a forced
    // one is meant.
    executor->stop(running);
}

// The Delete key arrives here without passing validateToolbarItem(), so the types are tested
// again. A recorded run, or no selection, matches neither branch and nothing happens.
void MainWindowContoller::deleteSelection(QObject*) {
    if (const auto record = std::dynamic_pointer_cast<Script>(selected)) {
        deleteRecord(record);
    } else if (const auto running = std::dynamic_pointer_cast<RunningScript>(selected)) {
        removeRunningScript(running);
    }
}

// Same path as startScript(), but for the script the sender stands for, which need not be the
// selected one.
void MainWindowContoller::run(QObject* sender) {
    const ScriptPtr script = record(sender);
    if (!script || !executor) {
        return;
    }
    ParameterPrompt::start(
        *executor, StartRequest{script, RunOrigin::window, {}, {}, {}},
        [script](const ExecutionResult& result) {
            if (!result) {
                AppLogger::error(result.error(), "run(_:)", __LINE__);
                StartFailureNotice::tell(script, result);
            }
        },
        windowValue.data());
}

void MainWindowContoller::deleteScript(QObject* sender) {
    if (const ScriptPtr script = record(sender)) {
        deleteRecord(script);
    }
}

void MainWindowContoller::deleteRunningScript(QObject* sender) {
    if (const RunningScriptPtr running = runningScript(sender)) {
        removeRunningScript(running);
    }
}

void MainWindowContoller::clearQueue(QObject* sender) {
    if (const RunningScriptPtr running = runningScript(sender); running && executor) {
        executor->clearDeferredStarts(running);
    }
}

// Removes what is kept elsewhere under the script's id first (hot key, waiting starts, options,
// remembered parameter values), then the script itself. Anything new that is stored per script id
// needs its removal here as well.
void MainWindowContoller::deleteRecord(const ScriptPtr& script) {
    const QString id = script->id();
    AppHotKeyManager::shared().removeHotKey(id);
    if (executor) {
        // Starts waiting for a run of it to end go with it.
        executor->clearDeferredStarts(id);
    }
    if (ScriptOptionsStore* options = executor ? executor->optionsStore() : nullptr) {
        options->remove(id);
    }
    if (ParameterMemory* lastValues = ParameterPrompt::memory()) {
        lastValues->remove(id);
    }
    if (!store) {
        return;
    }
    // Compares ids, not pointers, so another object with the same id goes too. The save follows
    // the change, as it has to write the shortened list.
    store->scripts.modify([&id](ScriptList& scripts) {
        scripts.removeIf([&id](const ScriptPtr& s) { return s->id() == id; });
    });
    store->saveScripts();
}

void MainWindowContoller::removeRunningScript(const RunningScriptPtr& running) {
    if (executor) {
        executor->remove(running);
    }
}

void MainWindowContoller::duplicate(QObject* sender) {
    const ScriptPtr script = record(sender);
    if (!script) {
        return;
    }
    const ScriptPtr copy = script->copy();
    if (ScriptOptionsStore* options = executor ? executor->optionsStore() : nullptr) {
        // The options are copied under the new id before the copy enters the list, so that whoever
        // reacts to the longer list finds them in place.
        options->duplicate(script->id(), copy->id());
    }
    if (store) {
        store->scripts.modify([&copy](ScriptList& scripts) { scripts.append(copy); });
        store->saveScripts();
    }
    // Selected after the copy is in the store, where resolve() may have to look for it.
    if (SidebarViewController* list = sidebar()) {
        list->select(copy.get());
    }
}

void MainWindowContoller::saveTo(QObject* sender) {
    const ScriptPtr script = record(sender);
    if (!script) {
        return;
    }
    // Owned here, not by the dialog, because the choice made in it is read after the dialog has
    // returned.
    std::unique_ptr<QWidget> accessory(ContentPaneFactory::makeSaveOptions());
    // The dialog suggests the script's name; a slash cannot be part of a file name.
    suggestedFileName = script->name().trimmed().replace(QLatin1Char('/'), QLatin1Char('-'));
    // A name such as " a/b " becomes "a-b" and then "a-b.sh". A blank name stays empty, so that
    // ".sh" alone, a hidden file, is not suggested.
    if (!suggestedFileName.isEmpty()) {
        suggestedFileName += QStringLiteral(".sh");
    }
    const std::optional<QString> location =
        chooseSaveLocation ? chooseSaveLocation(accessory.get()) : std::nullopt;
    suggestedFileName.clear();
    if (!location) {
        return;
    }
    const bool executable = ContentPaneFactory::hasExecutionRights(accessory.get());
    // The line is a parameter because __LINE__ inside the lambda would name the lambda and not the
    // step that failed.
    auto fail = [this](const AppError& error, int line) {
        AppLogger::error(error, "saveTo(_:)", line);
        if (presentError) {
            presentError(error);
        }
    };
    if (auto error = FileIO::writeFileAtomically(*location, script->content().toUtf8(),
                                                 FileIO::Permissions::userFile)) {
        fail(*error, __LINE__);
        return;
    }
    // Reached once the file is written: after a failed write the script keeps the bookmark it had.
    AppError bookmarkError;
    const std::optional<QByteArray> bookmark = Bookmark::create(*location, &bookmarkError);
    if (!bookmark) {
        fail(bookmarkError, __LINE__);
        return;
    }
    // The bookmark is set and saved before the permissions are touched. If a step below fails, the
    // file and the bookmark stay and the error is shown.
    script->setBookmark(*bookmark);
    if (store) {
        store->saveScripts();
    }
    if (executable) {
        // stat() and chmod() take bytes in the file system's encoding, which encodeName() gives.
        const QByteArray path = QFile::encodeName(*location);
        struct stat st {};
        if (::stat(path.constData(), &st) != 0) {
            fail(AppError::fromErrno(errno, tr("The file's permissions could not be read.")),
                 __LINE__);
            return;
        }
        // The mask drops the file type bits of st_mode and keeps the permission bits; 0111 adds
        // execution for owner, group and others. 0644 becomes 0755, and 0600 becomes 0711.
        if (::chmod(path.constData(), (st.st_mode & 07777) | 0111) != 0) {
            fail(AppError::fromErrno(errno, tr("The file could not be made executable.")),
                 __LINE__);
            return;
        }
    }
}

void MainWindowContoller::pinWindow() {
    const bool pinned = !isPinned();
    // Setting the preference is what pins the window: MainWindow listens for this key and applies
    // the level and flags. The rest of this method deals with the notice and the toolbar icon.
    UserDefaults::standard().setValue(QLatin1String(MainWindow::pinnedKey), pinned);
    if (MainWindow::pinningUnavailable()) {
        // Said where the user looks, not left to a click that seems to do nothing.
        const QString key = QStringLiteral("windowPinning");
        // The notice is posted under a fixed key, so that unpinning can take the same one away
        // again.
        if (pinned) {
            WindowNotices::shared().post(
                {key,
                 tr("This Wayland desktop does not let applications keep a window above the "
                    "others or on every workspace; the pin takes effect in an X11 session."),
                 {}});
        } else {
            WindowNotices::shared().dismiss(key);
        }
    }
    if (QAction* item = toolbarItem(QLatin1String(pinWindowItemIdentifier))) {
        const QString symbol = pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin");
        item->setIcon(symbolImage(symbol));
        item->setProperty("symbol", symbol);
    }
}

void MainWindowContoller::toggleMainWindowSidebar() {
    SidebarViewController* list = sidebar();
    if (!list) {
        return;
    }
    QSplitter* split = findSplitViewController();
    // isVisibleTo() tells whether the sidebar itself is hidden, also while the window is not on
    // screen; isVisible() would be false then in either case.
    if (list->isVisibleTo(windowValue.data())) {
        // Read before hiding. saveSidebarWidth() uses it too, for as long as the sidebar is
        // hidden.
        collapsedSidebarWidth = list->width();
        list->hide();
    } else {
        list->show();
        // Back at the width it had, not at its minimum.
        if (split && split->count() > 1 && collapsedSidebarWidth > 0) {
            // The two panes share the width they have together: with 960 in all and 220
            // remembered, the content pane gets 740. max() keeps its size positive when the window
            // has become narrower than the remembered width.
            const int total = split->sizes().value(0) + split->sizes().value(1);
            split->setSizes({collapsedSidebarWidth, std::max(1, total - collapsedSidebarWidth)});
        }
    }
    if (trackingSeparator) {
        // Neither hiding nor setSizes() makes the splitter emit splitterMoved, so the separator
        // has to be told.
        trackingSeparator->updateWidth();
    }
}

void MainWindowContoller::saveSidebarWidth() {
    SidebarViewController* list = sidebar();
    if (!list) {
        return;
    }
    // A hidden sidebar is saved with the width it had before, so that the next start does not lose
    // it. Zero means no width is known, and the stored value is left as it is.
    const int shown = list->isVisibleTo(windowValue.data()) ? list->width() : collapsedSidebarWidth;
    if (shown <= 0) {
        return;
    }
    // Raised to the minimum because windowDidLoad() takes a smaller saved value for unusable and
    // falls back to 220.
    const int width = std::max(shown, minimumSavedSidebarWidth);
    const QString key = QLatin1String(sidebarWidthKey);
    if (UserDefaults::standard().value(key).toInt() != width) {
        UserDefaults::standard().setValue(key, width);
    }
}

bool MainWindowContoller::keyDown(QKeyEvent* event) {
    // Plain Delete, also from the keypad, whose modifier is masked out. Shift+Delete and other
    // combinations go on to the window's own handling. The key counts as handled even when the
    // selection holds nothing that can be deleted.
    if (event->key() == Qt::Key_Delete &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        deleteSelection();
        return true;
    }
    return false;
}

// Finds the script a slot's sender stands for: a menu action carries it in its data, and a Script
// may be the sender itself. The result is null for anything else, and the callers then do nothing.
ScriptPtr MainWindowContoller::record(QObject* sender) const {
    if (!sender) {
        return nullptr;
    }
    if (auto* action = qobject_cast<QAction*>(sender)) {
        return action->data().value<ScriptPtr>();
    }
    if (auto* script = qobject_cast<Script*>(sender)) {
        if (store) {
            for (const ScriptPtr& r : store->scripts.value()) {
                if (r.get() == script) {
                    return r;
                }
            }
        }
        // A script that is no longer in the store can still be the one on show, and the selection
        // then owns it. The comparison also covers an empty selection, as its null pointer never
        // equals the sender.
        if (const auto current = std::dynamic_pointer_cast<Script>(selected);
            current.get() == script) {
            return current;
        }
    }
    return nullptr;
}

// The counterpart of record() for runs. A bare run is looked for among the running ones, then
// among the failed starts, and last in the selection, which may hold a run that both lists have
// dropped.
RunningScriptPtr MainWindowContoller::runningScript(QObject* sender) const {
    if (!sender) {
        return nullptr;
    }
    if (auto* action = qobject_cast<QAction*>(sender)) {
        return action->data().value<RunningScriptPtr>();
    }
    if (auto* running = qobject_cast<RunningScript*>(sender)) {
        if (executor) {
            for (const RunningScriptPtr& r : executor->runningScripts.value()) {
                if (r.get() == running) {
                    return r;
                }
            }
            for (const RunningScriptPtr& r : executor->failedStarts.value()) {
                if (r.get() == running) {
                    return r;
                }
            }
        }
        if (const auto current = std::dynamic_pointer_cast<RunningScript>(selected);
            current.get() == running) {
            return current;
        }
    }
    return nullptr;
}
