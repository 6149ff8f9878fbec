#pragma once

#include <cstdint>

// The modifier flag bits stored with a hot key ("HotKeys.json" keeps the whole raw value) and
// the hot-key modifier mask they become when a hot key is registered.
namespace ModifierFlags {

inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t numericPad = 0x200000;
inline constexpr std::uint64_t help = 0x400000;
inline constexpr std::uint64_t function = 0x800000;

// Bits of the hot-key modifier mask.
inline constexpr std::uint32_t cmdKey = 0x100;
inline constexpr std::uint32_t shiftKey = 0x200;
inline constexpr std::uint32_t optionKey = 0x800;
inline constexpr std::uint32_t controlKey = 0x1000;

// command 0x100, shift 0x200, option 0x800, control 0x1000; every other flag is dropped.
constexpr std::uint32_t hotKeyModifierMask(std::uint64_t flags) {
    std::uint32_t mask = 0;
    if (flags & command) {
        mask |= cmdKey;
    }
    if (flags & shift) {
        mask |= shiftKey;
    }
    if (flags & option) {
        mask |= optionKey;
    }
    if (flags & control) {
        mask |= controlKey;
    }
    return mask;
}

} // namespace ModifierFlags
