#pragma once

#include <QString>
#include <cstdint>

// A hot key in the trigger syntax of the desktop's shortcuts ("CTRL+ALT+SHIFT+LOGO+k"): the
// modifiers CTRL, ALT, SHIFT and LOGO joined by "+", then the key's XKB keysym name.
namespace PortalTrigger {

// The trigger of a virtual key code with a hot-key modifier mask (command is LOGO, option is
// ALT, as on X11). For the keys whose symbol depends on the layout (letters, digits,
// punctuation) the key text recorded with the binding names the key when it is one character,
// so that "z" on a German layout stays "z"; otherwise the key's symbol on a US layout is used.
// Empty for a key code that has no key.
QString fromKey(std::uint16_t keyCode, std::uint32_t modifierMask, const QString& keyText = {});

// The XKB keysym name of a virtual key code on a US layout; empty when there is no key.
QString keysymName(std::uint16_t keyCode);

} // namespace PortalTrigger
