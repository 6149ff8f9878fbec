/*
 * Holds one constant table that gives each key its key code and, where it has one, a display text.
 * A key's raw value is its row, so keyCode indexes the table directly, while the way back from a
 * code and the display texts go through maps built from the same rows on first use. A change to a
 * row therefore reaches all the lookups.
 */
#include "IndependentKey.h"

#include <array>
#include <utility>

namespace {

struct Entry {
    IndependentKey key;
    std::uint16_t keyCode;
    const char16_t* text; // null: no entry in the text table
};

// Rows follow the enum's raw values, not the key codes: rightCommand with code 54 comes after
// control with 59.
constexpr std::array<Entry, IndependentKeys::count> entries = {{
    {IndependentKey::return_, 36, u"\u21A9"},
    {IndependentKey::tab, 48, u"\u21E5"},
    {IndependentKey::space, 49, u"\u2423"},
    {IndependentKey::delete_, 51, u"\u232B"},
    {IndependentKey::escape, 53, u"\u238B"},
    {IndependentKey::command, 55, u"\u2318"},
    {IndependentKey::shift, 56, u"\u21E7"},
    {IndependentKey::capsLock, 57, nullptr},
    {IndependentKey::option, 58, u"\u2325"},
    {IndependentKey::control, 59, u"\u2303"},
    {IndependentKey::rightCommand, 54, u"\u2318"},
    {IndependentKey::rightShift, 60, u"\u21E7"},
    {IndependentKey::rightOption, 61, u"\u2325"},
    {IndependentKey::rightControl, 62, u"\u2303"},
    {IndependentKey::function, 63, u"fn"},
    {IndependentKey::F17, 64, u"F17"},
    {IndependentKey::volumeUp, 72, u""},
    {IndependentKey::volumeDown, 73, u""},
    {IndependentKey::mute, 74, u""},
    {IndependentKey::F18, 79, u"F18"},
    {IndependentKey::F19, 80, u"F19"},
    {IndependentKey::F20, 90, u"F20"},
    {IndependentKey::F5, 96, u"F5"},
    {IndependentKey::F6, 97, u"F6"},
    {IndependentKey::F7, 98, u"F7"},
    {IndependentKey::F3, 99, u"F3"},
    {IndependentKey::F8, 100, u"F8"},
    {IndependentKey::F9, 101, u"F9"},
    {IndependentKey::F11, 103, u"F11"},
    {IndependentKey::F13, 105, u"F13"},
    {IndependentKey::F16, 106, u"F16"},
    {IndependentKey::F14, 107, u"F14"},
    {IndependentKey::F10, 109, u"F10"},
    {IndependentKey::F12, 111, u"F12"},
    {IndependentKey::F15, 113, u"F15"},
    {IndependentKey::help, 114, u""},
    {IndependentKey::home, 115, u"\u2196"},
    {IndependentKey::pageUp, 116, u"\u21DE"},
    {IndependentKey::forwardDelete, 117, u"\u2326"},
    {IndependentKey::F4, 118, u"F4"},
    {IndependentKey::end, 119, u"\u2198"},
    {IndependentKey::F2, 120, u"F2"},
    {IndependentKey::pageDown, 121, u"\u21DF"},
    {IndependentKey::F1, 122, u"F1"},
    {IndependentKey::leftArrow, 123, u"\u2190"},
    {IndependentKey::rightArrow, 124, u"\u2192"},
    {IndependentKey::downArrow, 125, u"\u2193"},
    {IndependentKey::upArrow, 126, u"\u2191"},
}};

// Row i must hold the key with raw value i. A forgotten row fails as well: the end of the array is
// then zero-filled, and key 0 does not match its index there.
constexpr bool entriesInRawOrder() {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (static_cast<std::size_t>(entries[i].key) != i) {
            return false;
        }
    }
    return true;
}
static_assert(entriesInRawOrder());

} // namespace

namespace IndependentKeys {

std::optional<IndependentKey> fromRawValue(int raw) {
    // Tested before the cast, so a key from here is a valid row for keyCode. Both -1 and count
    // give no key.
    if (raw < 0 || raw >= count) {
        return std::nullopt;
    }
    return static_cast<IndependentKey>(raw);
}

int rawValue(IndependentKey key) {
    return static_cast<int>(key);
}

const std::map<std::uint16_t, IndependentKey>& keyCodeTable() {
    // Built once on the first call and kept, so the returned reference stays valid for later
    // callers.
    static const auto table = [] {
        std::map<std::uint16_t, IndependentKey> map;
        for (const auto& entry : entries) {
            // emplace would keep the first key of a repeated code; the codes in the table all
            // differ, so no row is lost.
            map.emplace(entry.keyCode, entry.key);
        }
        return map;
    }();
    return table;
}

const std::map<IndependentKey, QString>& displayTextTable() {
    static const auto table = [] {
        std::map<IndependentKey, QString> map;
        for (const auto& entry : entries) {
            // capsLock has a null text and is left out, so displayText answers nullopt for it.
            if (entry.text) {
                map.emplace(entry.key, QString::fromUtf16(entry.text));
            }
        }
        return map;
    }();
    return table;
}

std::uint16_t keyCode(IndependentKey key) {
    // Relies on the row order checked above: space has raw value 2, and row 2 gives 49. The index
    // is not checked, so the key must be one of the enumerators.
    return entries[static_cast<std::size_t>(key)].keyCode;
}

// Code 36 gives return_, while 50, which no row has, gives nullopt.
std::optional<IndependentKey> fromKeyCode(std::uint16_t code) {
    const auto& table = keyCodeTable();
    const auto found = table.find(code);
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<QString> displayText(IndependentKey key) {
    const auto& table = displayTextTable();
    const auto found = table.find(key);
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace IndependentKeys
