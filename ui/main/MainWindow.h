#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>

class QKeyEvent;

// The main window. It follows the preference "MainWindowIsPinned", whoever changes it: pinned,
// it stays above other windows and is shown on every workspace; not pinned, it is a normal
// window. It never goes full screen.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static const char* const pinnedKey; // "MainWindowIsPinned"

    // The window levels and behaviour flags, in the values the rest of the system speaks of.
    enum Level { normalLevel = 0, popUpMenuLevel = 101 };
    enum CollectionBehavior : unsigned {
        canJoinAllSpaces = 1,
        stationary = 16,
        fullScreenNone = 512,
    };

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    int level() const { return levelValue; }
    unsigned collectionBehavior() const { return behavior; }
    bool isExcludedFromWindowsMenu() const { return excludedFromWindowsMenu; }

    // Reads the preference and applies the level and behaviours.
    void applyWindowBehaviors();

    // A Wayland session without a pinning back-end: the compositor alone decides what stays
    // above and on which workspaces a window shows, so pinning has no effect there.
    static bool pinningUnavailable();

    // The controller that answers the actions of the window's menus and keys.
    QObject* windowController() const { return controller; }
    void setWindowController(QObject* value) { controller = value; }

    // Keeps the window's frame (position, size, maximised) in the preference "<name>Frame":
    // restored now, saved whenever the window is hidden (closing it hides it) and at quit.
    void setFrameAutosaveName(const QString& name);
    QString frameAutosaveName() const { return autosaveName; }
    void saveFrame();

    // Called first for each key press that reaches the window; true when it handled the key.
    void setKeyDownHandler(std::function<bool(QKeyEvent*)> handler) {
        keyDownHandler = std::move(handler);
    }

signals:
    // The frame is being saved: owners save what belongs with it (the sidebar's width).
    void frameWillBeSaved();

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyPinnedStateToWindowSystem(bool pinned);

    int levelValue = normalLevel;
    unsigned behavior = 0;
    bool excludedFromWindowsMenu = false;
    QPointer<QObject> controller;
    QString autosaveName;
    QMetaObject::Connection quitConnection;
    std::function<bool(QKeyEvent*)> keyDownHandler;
};
