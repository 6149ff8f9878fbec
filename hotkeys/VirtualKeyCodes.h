#pragma once

#include <array>
#include <cstdint>
#include <optional>

// Hot keys are stored and looked up by virtual key code (0 = the A key, 36 = Return, 122 = F1,
// ...). One fixed table ties each code to its Linux evdev code (linux/input-event-codes.h);
// X11 and Wayland key codes are the evdev code plus 8. Codes without a PC counterpart (fn, the
// unused slots) have no entry.
namespace VirtualKeyCodes {

inline constexpr std::uint16_t none = 0xFFFF;
inline constexpr std::uint32_t x11Offset = 8;

// Index: virtual key code 0...127; value: evdev code, or `none`.
inline constexpr std::array<std::uint16_t, 128> evdevTable = {
    30,   31,  32,   33,  35,   34,   44,   45,   // 0x00 A S D F H G Z X
    46,   47,  86,   48,  16,   17,   18,   19,   // 0x08 C V section B Q W E R
    21,   20,  2,    3,   4,    5,    7,    6,    // 0x10 Y T 1 2 3 4 6 5
    13,   10,  8,    12,  9,    11,   27,   24,   // 0x18 = 9 7 - 8 0 ] O
    22,   26,  23,   25,  28,   38,   36,   40,   // 0x20 U [ I P Return L J '
    37,   39,  43,   51,  53,   49,   50,   52,   // 0x28 K ; \ , / N M .
    15,   57,  41,   14,  none, 1,    126,  125,  // 0x30 Tab Space ` Delete - Escape RCmd Cmd
    42,   58,  56,   29,  54,   100,  97,   none, // 0x38 Shift Caps Opt Ctrl RShift ROpt RCtrl fn
    187,  83,  none, 55,  none, 78,   none, 69,   // 0x40 F17 KP. - KP* - KP+ - Clear
    115,  114, 113,  98,  96,   none, 74,   188,  // 0x48 VolUp VolDown Mute KP/ KPEnter - KP- F18
    189,  117, 82,   79,  80,   81,   75,   76,   // 0x50 F19 KP= KP0 KP1 KP2 KP3 KP4 KP5
    77,   71,  190,  72,  73,   124,  89,   95,   // 0x58 KP6 KP7 F20 KP8 KP9 Yen Ro KPComma
    63,   64,  65,   61,  66,   67,   94,   87,   // 0x60 F5 F6 F7 F3 F8 F9 Eisu F11
    92,   183, 186,  184, none, 68,   127,  88,   // 0x68 Kana F13 F16 F14 - F10 Menu F12
    none, 185, 110,  102, 104,  111,  62,   107,  // 0x70 - F15 Help Home PgUp FwdDelete F4 End
    60,   109, 59,   105, 106,  108,  103,  none, // 0x78 F2 PgDown F1 Left Right Down Up -
};

constexpr std::optional<std::uint16_t> evdevCode(std::uint16_t virtualKeyCode) {
    if (virtualKeyCode >= evdevTable.size() || evdevTable[virtualKeyCode] == none) {
        return std::nullopt;
    }
    return evdevTable[virtualKeyCode];
}

constexpr std::optional<std::uint16_t> virtualKeyCode(std::uint16_t evdev) {
    for (std::size_t code = 0; code < evdevTable.size(); ++code) {
        if (evdevTable[code] == evdev) {
            return static_cast<std::uint16_t>(code);
        }
    }
    return std::nullopt;
}

// An X11 (or Wayland) key code, as a key event's native scan code carries it under Qt.
constexpr std::optional<std::uint32_t> x11KeyCode(std::uint16_t virtualKeyCode) {
    const auto evdev = evdevCode(virtualKeyCode);
    if (!evdev) {
        return std::nullopt;
    }
    return *evdev + x11Offset;
}

constexpr std::optional<std::uint16_t> fromX11KeyCode(std::uint32_t x11Code) {
    if (x11Code < x11Offset || x11Code > 0xFFFF) {
        return std::nullopt;
    }
    return virtualKeyCode(static_cast<std::uint16_t>(x11Code - x11Offset));
}

} // namespace VirtualKeyCodes

static_assert(VirtualKeyCodes::evdevTable[0x24] == 28 && VirtualKeyCodes::evdevTable[0x35] == 1 &&
                  VirtualKeyCodes::evdevTable[0x7A] == 59 &&
                  VirtualKeyCodes::evdevTable[0x7E] == 103 &&
                  VirtualKeyCodes::evdevTable[0x7F] == VirtualKeyCodes::none,
              "the key-code table must have one entry per virtual key code");
