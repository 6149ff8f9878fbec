#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <optional>

// The 48 keys whose text does not depend on the keyboard layout. Raw values 0 to 47, in this
// order. `return_` and `delete_` carry an underscore only because the plain words are reserved.
enum class IndependentKey : int {
    return_ = 0,
    tab,
    space,
    delete_,
    escape,
    command,
    shift,
    capsLock,
    option,
    control,
    rightCommand,
    rightShift,
    rightOption,
    rightControl,
    function,
    F17,
    volumeUp,
    volumeDown,
    mute,
    F18,
    F19,
    F20,
    F5,
    F6,
    F7,
    F3,
    F8,
    F9,
    F11,
    F13,
    F16,
    F14,
    F10,
    F12,
    F15,
    help,
    home,
    pageUp,
    forwardDelete,
    F4,
    end,
    F2,
    pageDown,
    F1,
    leftArrow,
    rightArrow,
    downArrow,
    upArrow,
};

// The two fixed tables of the independent keys, built once on first use.
namespace IndependentKeys {

inline constexpr int count = 48;

// No value outside 0...47.
std::optional<IndependentKey> fromRawValue(int raw);
int rawValue(IndependentKey key);

// Virtual key code to case (48 entries).
const std::map<std::uint16_t, IndependentKey>& keyCodeTable();
// Case to display text (47 entries: capsLock has none; the volume keys, mute and help map to
// the empty text).
const std::map<IndependentKey, QString>& displayTextTable();

std::uint16_t keyCode(IndependentKey key);
std::optional<IndependentKey> fromKeyCode(std::uint16_t keyCode);
// None for capsLock.
std::optional<QString> displayText(IndependentKey key);

} // namespace IndependentKeys
