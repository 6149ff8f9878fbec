#pragma once

class QWidget;

// The window manager's "above" and "sticky" states of a top-level window on X11, through the
// EWMH: set on the property of a window that is not mapped yet (the window manager reads it when
// the window is mapped), requested with a _NET_WM_STATE client message to the root window once
// it is mapped. "Every workspace" is also asked for with _NET_WM_DESKTOP = all (0xFFFFFFFF),
// which window managers without a sticky state (Openbox) use for it.
namespace X11WindowStates {

// True when the application runs on X11 (the xcb platform).
bool isAvailable();

// Adds or removes _NET_WM_STATE_ABOVE and _NET_WM_STATE_STICKY, and puts the window on all
// workspaces or back on the current one. Does nothing off X11.
void setAboveAndSticky(QWidget* window, bool on);

} // namespace X11WindowStates
