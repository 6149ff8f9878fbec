#pragma once

#include "WindowPinning.h"

#include <memory>

// Pinning on X11, through the EWMH: _NET_WM_STATE_ABOVE and _NET_WM_STATE_STICKY, set on the
// property of a window that is not mapped yet (the window manager reads it when the window is
// mapped), requested with a _NET_WM_STATE client message to the root window once it is mapped.
// "Every workspace" is also asked for with _NET_WM_DESKTOP = all (0xFFFFFFFF), which window
// managers without a sticky state (Openbox) use for it.
class X11WindowPinning : public WindowPinning {
public:
    // Null when the application does not run on X11 (the xcb platform).
    static std::unique_ptr<WindowPinning> create();

    void setPinned(QWindow* window, bool pinned) override;
};
