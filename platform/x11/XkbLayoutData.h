#pragma once

#include "KeyLayoutData.h"

#include <memory>

struct xkb_keymap;
struct xkb_state;

// A keyboard layout taken from an xkbcommon keymap: one layout (group) of it. Virtual key codes
// go through the fixed evdev table; keypad keys read as with Num Lock on, and a dead key shows
// its accent.
class XkbLayoutData : public KeyLayoutData {
public:
    // Takes a reference of its own on the keymap.
    XkbLayoutData(xkb_keymap* keymap, std::uint32_t layoutIndex);
    ~XkbLayoutData() override;
    XkbLayoutData(const XkbLayoutData&) = delete;
    XkbLayoutData& operator=(const XkbLayoutData&) = delete;

    std::optional<QString> translate(std::uint16_t keyCode,
                                     std::uint32_t modifierKeyState) const override;
    QString name() const override;

    std::uint32_t layoutIndex() const { return layout; }
    xkb_keymap* keymap() const { return map; }

    // The text of a dead key's accent ("^" for dead_circumflex), empty for other key symbols.
    static QString deadKeyText(std::uint32_t keysym);

private:
    xkb_keymap* map;
    std::uint32_t layout;
    xkb_state* state; // reused for every translation
    std::uint32_t shiftIndex, controlIndex, altIndex, logoIndex, numIndex;
};
