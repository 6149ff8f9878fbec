#pragma once

#include <QString>
#include <cstdint>

// A hot key as plain text for menus and the command line: "Ctrl+Alt+Shift+Super+K", the
// modifiers in the order Linux desktops write them and the key by its name ("Return", "F5").
class HotKeyText {
public:
    HotKeyText() = delete;

    // `modifiers` are the stored flags (ModifierFlags), `key` the key text recorded with them.
    // Empty when there is no key.
    static QString of(std::uint64_t modifiers, const QString& key);
};
