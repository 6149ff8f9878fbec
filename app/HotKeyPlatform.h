#pragma once

#include "HotKeyBackend.h"
#include "KeymapBackend.h"

#include <memory>

class PortalHotKeyBackend;

// The one place that picks the platform's back-ends; the application installs them at start
// (KeyboardLayout::setSharedBackend, HotKeyManager::setBackend), and so do the tools and the
// tests that need the session's own. Hot keys: the desktop portal's global
// shortcuts in a Wayland session that offers them, X11 grabs in a session with an X connection
// (the Qt platform is xcb) that is not Wayland, and no facility otherwise; the choice is noted
// in GlobalHotKeysAvailability. Keymap: the X server's, else one compiled from the system's
// keyboard settings.
namespace HotKeyPlatform {

std::shared_ptr<KeymapBackend> makeKeymapBackend();
std::shared_ptr<HotKeyBackend> makeHotKeyBackend();
// The desktop portal's back-end as the application uses it: shortcuts described by their
// scripts' names, and its changes told to GlobalHotKeysNotifier.
std::shared_ptr<PortalHotKeyBackend> makePortalBackend();

} // namespace HotKeyPlatform
