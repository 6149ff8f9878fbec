#pragma once

#include "PreferenceToolbarItem.h"
#include "PreferencesWindow.h"
#include "SettingsEnvironment.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class PreferencesPaneViewController;
class QPropertyAnimation;
class QToolBar;

// The settings window's controller: one toolbar item per pane, the selected pane shown in the
// window, the window titled after it and sized to its height with the top edge kept.
class PreferencesWindowController : public QObject {
    Q_OBJECT
public:
    // Takes ownership of the panes (shown in this order).
    explicit PreferencesWindowController(std::vector<PreferencesPaneViewController*> panes,
                                         QObject* parent = nullptr);
    ~PreferencesWindowController() override;

    // The four standard panes: General, Update, Scripts, Syntax Highlight.
    static std::unique_ptr<PreferencesWindowController>
    makeStandard(const SettingsEnvironment& environment);

    // The settings command: creates the controller with the standard panes the first time (into
    // `holder`, which the application keeps for the rest of the process) and brings its window
    // to the front every time.
    static PreferencesWindowController&
    showSettings(std::unique_ptr<PreferencesWindowController>& holder,
                 const SettingsEnvironment& environment);

    PreferencesWindow* window() const { return windowPtr.get(); }
    // Shows the window (hidden or not), raises it and gives it the focus.
    void showWindow();

    const std::vector<PreferencesPaneViewController*>& panes() const { return paneList; }
    QToolBar* toolbar() const { return toolbarPtr; }
    const std::vector<PreferenceToolbarItem>& toolbarItems() const { return items; }

    // Toolbar identity: the item identifiers (computed once) and the item for an identifier.
    QStringList toolbarIdentifers();
    QAction* toolbarItem(const QString& identifier) const;

    std::optional<PreferenceToolbarItem> selection() const { return selected; }
    void setSelection(std::optional<PreferenceToolbarItem> item);
    // Selects the pane of a toolbar item; an item of another toolbar changes nothing.
    void selectPane(QAction* toolbarItem);

    // The height the content view gets for the selected pane: its fitting height, or 300 when
    // it has none.
    int targetContentHeight() const;
    // The height the selected pane takes at this content width.
    int contentHeightForWidth(int width) const;

    // Window resizes are animated unless turned off (tests turn it off to read sizes at once).
    void setAnimated(bool animated) { animatesResize = animated; }
    bool isAnimating() const;

public slots:
    void preferenceToolbarItemSelected(QAction* sender);

protected:
    // A shown pane whose content changes size (a line of text appears, the font grows) makes
    // the window fit it again, so that nothing is squeezed over something else.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupToolbar();
    void showSelectedPane();
    void fitWindowToSelectedPane();

    std::unique_ptr<PreferencesWindow> windowPtr;
    std::vector<PreferencesPaneViewController*> paneList;
    QToolBar* toolbarPtr = nullptr;
    QStringList identifiers;
    std::vector<PreferenceToolbarItem> items;
    std::optional<PreferenceToolbarItem> selected;
    QPropertyAnimation* resizeAnimation = nullptr;
    bool animatesResize = true;
    bool fitPending = false;
};
