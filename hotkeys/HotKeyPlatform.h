#pragma once

#include "HotKeyBackend.h"
#include "KeymapBackend.h"

#include <memory>

// The one place that picks the platform's back-ends: X11 when the Qt platform is xcb; otherwise
// a keymap compiled from the system's keyboard settings and no hot-key facility.
namespace HotKeyPlatform {

std::shared_ptr<KeymapBackend> makeKeymapBackend();
std::shared_ptr<HotKeyBackend> makeHotKeyBackend();

} // namespace HotKeyPlatform
