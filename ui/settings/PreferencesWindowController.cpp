/*
 * Shows one settings pane at a time and sizes the window to it. setupToolbar() makes a checkable
 * action per pane and selects the first; a click goes through selectPane() to setSelection(),
 * which swaps the pane in the content layout by showSelectedPane(), and that ends in
 * fitWindowToSelectedPane(). The same fit runs again, one turn of the event loop later, when the
 * notice above the pane comes or goes or when the event filter sees the shown pane's layout, font
 * or style change. Between fits the window's size is fixed.
 */
#include "PreferencesWindowController.h"

#include "GeneralPreferences.h"
#include "PreferencesPaneViewController.h"
#include "ScriptsManager.h"
#include "ScriptsPreferences.h"
#include "SyntaxHighlightPreferences.h"
#include "UpdatePreferences.h"

#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int noHeightFallback = 300;
}

PreferencesWindowController::PreferencesWindowController(
    std::vector<PreferencesPaneViewController*> panes, QObject* parent)
    : QObject(parent), windowPtr(std::make_unique<PreferencesWindow>()) {
    // A notice above the pane takes its height from the window, not from the pane.
    connect(windowPtr.get(), &PreferencesWindow::chromeChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { fitWindowToSelectedPane(); }); });
    auto* contentLayout = new QVBoxLayout(windowPtr->contentView());
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    for (PreferencesPaneViewController* pane : panes) {
        if (!pane) {
            continue;
        }
        // The window owns the panes from now on; only the selected one is shown.
        pane->setParent(windowPtr->contentView());
        pane->hide();
        pane->installEventFilter(this);
        paneList.push_back(pane);
    }
    setupToolbar();
}

PreferencesWindowController::~PreferencesWindowController() {
    // The animation is a child of the window and drives its geometry, so it is stopped before the
    // window is destroyed with the members.
    if (resizeAnimation) {
        resizeAnimation->stop();
    }
}

std::unique_ptr<PreferencesWindowController>
PreferencesWindowController::makeStandard(const SettingsEnvironment& environment) {
    // The order here is the order of the toolbar items and of their Ctrl+number shortcuts; the
    // first pane is the one shown at the start.
    std::vector<PreferencesPaneViewController*> panes{
        new GeneralPreferences(environment.launchAtLogin, environment.openUrl),
        new UpdatePreferences(environment.updater.data()),
        new ScriptsPreferences(environment.scriptsManager),
        new SyntaxHighlightPreferences(),
    };
    return std::make_unique<PreferencesWindowController>(std::move(panes));
}

PreferencesWindowController&
PreferencesWindowController::showSettings(std::unique_ptr<PreferencesWindowController>& holder,
                                          const SettingsEnvironment& environment) {
    if (!holder) {
        holder = makeStandard(environment);
    }
    holder->showWindow();
    return *holder;
}

void PreferencesWindowController::showWindow() {
    windowPtr->show();
    windowPtr->raise();
    windowPtr->activateWindow();
}

void PreferencesWindowController::setupToolbar() {
    // Removing the old bar deletes its actions too, so the lists that refer to them are emptied
    // before new ones are made.
    windowPtr->setToolbar(nullptr);
    toolbarPtr = nullptr;
    items.clear();
    identifiers.clear();
    if (paneList.empty()) {
        return;
    }
    auto* bar = new QToolBar(QStringLiteral("PreferencesWindowToolbar"));
    bar->setObjectName(QStringLiteral("PreferencesWindowToolbar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(32, 32));
    auto* group = new QActionGroup(bar);
    group->setExclusive(true);
    int number = 1;
    for (PreferencesPaneViewController* pane : paneList) {
        auto* item = new QAction(pane->toolbarItemImage(), pane->toolbarItemLabel(), bar);
        item->setObjectName(pane->toolbarItemIdentifier());
        item->setData(pane->toolbarItemIdentifier());
        item->setCheckable(true);
        if (number <= 9) {
            // Keyboard access to the panes: Ctrl+1, Ctrl+2...
            item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + number)));
            item->setShortcutContext(Qt::WindowShortcut);
            item->setToolTip(QStringLiteral("%1 (%2)").arg(
                pane->toolbarItemLabel(), item->shortcut().toString(QKeySequence::NativeText)));
        }
        ++number;
        group->addAction(item);
        bar->addAction(item);
        // triggered() comes from clicks and shortcuts but not from setChecked(), so setSelection()
        // can check an item without coming back here.
        connect(item, &QAction::triggered, this,
                [this, item] { preferenceToolbarItemSelected(item); });
        items.push_back({pane, item});
    }
    windowPtr->setToolbar(bar);
    toolbarPtr = bar;
    items.front().toolbarItem->setChecked(true);
    selectPane(items.front().toolbarItem);
}

QStringList PreferencesWindowController::toolbarIdentifers() {
    // Built at the first call and kept until setupToolbar() clears the list.
    if (identifiers.isEmpty()) {
        for (const auto& item : items) {
            identifiers << item.toolbarItem->data().toString();
        }
    }
    return identifiers;
}

QAction* PreferencesWindowController::toolbarItem(const QString& identifier) const {
    for (const auto& item : items) {
        if (item.toolbarItem && item.toolbarItem->data().toString() == identifier) {
            return item.toolbarItem;
        }
    }
    return nullptr;
}

void PreferencesWindowController::preferenceToolbarItemSelected(QAction* sender) {
    selectPane(sender);
}

void PreferencesWindowController::selectPane(QAction* toolbarItem) {
    for (const auto& item : items) {
        if (item.toolbarItem == toolbarItem) {
            setSelection(item);
            return;
        }
    }
}

void PreferencesWindowController::setSelection(std::optional<PreferenceToolbarItem> item) {
    // With no selection the content is left empty, the window takes the fallback height and the
    // old title stays.
    selected = std::move(item);
    showSelectedPane();
    if (selected && selected->toolbarItem) {
        selected->toolbarItem->setChecked(true);
        windowPtr->setWindowTitle(selected->toolbarItem->text());
    }
}

int PreferencesWindowController::targetContentHeight() const {
    QWidget* content = windowPtr->contentView();
    return contentHeightForWidth(content->width() > 0 ? content->width() : windowPtr->width());
}

int PreferencesWindowController::contentHeightForWidth(int width) const {
    QLayout* layout = windowPtr->contentView()->layout();
    int height = 0;
    if (layout) {
        // Applies pending layout changes first, so that the height below is not computed from
        // sizes that are out of date.
        layout->activate();
        height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                             : layout->totalSizeHint().height();
    }
    return height > 0 ? height : noHeightFallback;
}

bool PreferencesWindowController::isAnimating() const {
    return resizeAnimation && resizeAnimation->state() == QAbstractAnimation::Running;
}

void PreferencesWindowController::showSelectedPane() {
    QWidget* content = windowPtr->contentView();
    QLayout* layout = content->layout();
    if (!layout) {
        return;
    }
    // takeAt() hands over the layout item, which is deleted here; the pane itself remains a hidden
    // child of the content view, ready to be selected again.
    while (QLayoutItem* old = layout->takeAt(0)) {
        if (QWidget* w = old->widget()) {
            w->hide();
        }
        delete old;
    }
    if (selected && selected->paneViewController) {
        PreferencesPaneViewController* pane = selected->paneViewController;
        layout->addWidget(pane);
        pane->show();
    }
    fitWindowToSelectedPane();
}

bool PreferencesWindowController::eventFilter(QObject* watched, QEvent* event) {
    const bool sizeMayChange = event->type() == QEvent::LayoutRequest ||
                               event->type() == QEvent::FontChange ||
                               event->type() == QEvent::StyleChange;
    // Panes that are not selected are ignored; setSelection() fits the window anyway when one of
    // them is shown.
    if (sizeMayChange && selected && watched == selected->paneViewController && !fitPending) {
        // Once per turn of the event loop, after the pane's own layout has run.
        fitPending = true;
        QTimer::singleShot(0, this, [this] {
            fitPending = false;
            fitWindowToSelectedPane();
        });
    }
    return QObject::eventFilter(watched, event);
}

// Works out the width first, then the height that goes with it, then the top edge, and finally
// sets the geometry, animated or at once. Sizes here are those of the window without its title
// bar.
void PreferencesWindowController::fitWindowToSelectedPane() {
    QLayout* layout = windowPtr->contentView()->layout();
    if (!layout) {
        return;
    }
    const int contentHeight = targetContentHeight();
    const QRect frame = windowPtr->geometry();
    // The pane, or the toolbar with every pane's item (a larger font), may need more width than
    // the window has.
    int minimumWidth = layout->totalMinimumSize().width();
    if (toolbarPtr) {
        minimumWidth = std::max(minimumWidth, toolbarPtr->sizeHint().width());
    }
    // The width only grows in this method, so a narrower pane keeps the width of the one before
    // it.
    int width = std::max(frame.width(), minimumWidth);
    int height = windowPtr->chromeHeight() + contentHeight;
    // A pane taller than the screen gets a wider window, so that its wrapped lines take fewer
    // rows; then the window moves up as far as it must to stay on the screen.
    QRect available = windowPtr->screen() ? windowPtr->screen()->availableGeometry() : QRect();
    // The window manager's title bar above the window counts too.
    available.setTop(available.top() + std::max(0, frame.y() - windowPtr->frameGeometry().y()));
    // Content heights are measured at the content's width, so the part of the window's width that
    // lies outside it is taken off.
    const int contentWidthDelta = windowPtr->width() - windowPtr->contentView()->width();
    // Each round adds a quarter: 420, 525, 656, 820 and so on, until the height fits or the width
    // reaches the screen's. Without a screen the rectangle is invalid and the loop does not run.
    while (available.isValid() && height > available.height() && width < available.width()) {
        width = std::min(available.width(), width + width / 4);
        height = windowPtr->chromeHeight() + contentHeightForWidth(width - contentWidthDelta);
    }
    int top = frame.y();
    // With a usable area from y 30 to 1080, a window at 700 that needs 500 would end at 1200, so
    // it moves up to 580. One taller than the area starts at 30 and runs past the bottom.
    if (available.isValid() && top + height > available.y() + available.height()) {
        top = std::max(available.y(), available.y() + available.height() - height);
    }
    // Nothing to change: only the fixed size is renewed. During an animation that is left to its
    // finished handler, since fixing the size now would block the frames that remain.
    if (frame.height() == height && frame.width() == width && frame.y() == top) {
        if (!isAnimating()) {
            windowPtr->setFixedSize(frame.size());
        }
        return;
    }
    // The top edge stays where it is, unless the screen ends first; the window grows or shrinks
    // downwards.
    const QRect target(frame.x(), top, width, height);
    // stop() does not emit finished() for a run cut short, so no half-way size gets fixed; the new
    // run starts from the frame read above.
    if (resizeAnimation) {
        resizeAnimation->stop();
    }
    if (animatesResize && windowPtr->isVisible()) {
        if (!resizeAnimation) {
            resizeAnimation = new QPropertyAnimation(windowPtr.get(), "geometry", windowPtr.get());
            resizeAnimation->setDuration(150);
            resizeAnimation->setEasingCurve(QEasingCurve::OutCubic);
            // One animation object serves all resizes, so this is connected once; it locks the
            // size that the last step reached.
            connect(resizeAnimation, &QPropertyAnimation::finished, windowPtr.get(),
                    [w = windowPtr.get()] { w->setFixedSize(w->size()); });
        }
        // The size is fixed between changes; the animation needs room to move.
        windowPtr->setMinimumSize(0, 0);
        windowPtr->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resizeAnimation->setStartValue(frame);
        resizeAnimation->setEndValue(target);
        resizeAnimation->start();
    } else {
        windowPtr->setMinimumSize(0, 0);
        windowPtr->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        windowPtr->setGeometry(target);
        // The user does not resize the window: its height is the pane's.
        windowPtr->setFixedSize(target.size());
    }
}
