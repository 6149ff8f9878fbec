#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// One keyboard layout as it was when it was taken: it turns a virtual key code and a modifier
// key state into the text that the key shows (a dead key shows its accent).
class KeyLayoutData {
public:
    // Bits of the modifier key state (the hot-key modifier mask shifted right by 8).
    static constexpr std::uint32_t commandState = 0x01;
    static constexpr std::uint32_t shiftState = 0x02;
    static constexpr std::uint32_t optionState = 0x08;
    static constexpr std::uint32_t controlState = 0x10;

    virtual ~KeyLayoutData() = default;

    // None when the key cannot be translated (no such key in the layout); the text may be empty.
    virtual std::optional<QString> translate(std::uint16_t keyCode,
                                             std::uint32_t modifierKeyState) const = 0;
    // A name for people ("English (US)"), empty when the layout has none.
    virtual QString name() const = 0;
};
