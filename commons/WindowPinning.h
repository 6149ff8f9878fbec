#pragma once

#include <memory>

class QWindow;

// Keeping a window above all others and on every workspace, where the window system lets a
// program ask for it (X11 window managers do; Wayland compositors do not). The application
// installs the back-end of the session at start; without one, nothing is installed.
class WindowPinning {
public:
    virtual ~WindowPinning() = default;

    // Asks for the states on a window that exists on the server (mapped or not yet).
    virtual void setPinned(QWindow* window, bool pinned) = 0;

    // The installed back-end; null when the session has none.
    static WindowPinning* installed();
    static void install(std::unique_ptr<WindowPinning> pinning);
};
