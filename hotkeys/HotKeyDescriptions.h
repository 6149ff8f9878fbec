#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// What a desktop that shows its shortcuts needs to know of a registered hot key.
struct HotKeyDescription {
    QString identifier;  // the script id
    QString description; // the script's name (the id when the library has no such script)
    QString keyText;     // the key text it was recorded with
};

// The description of HotKeyManager's registration with this number, looked up in the shared
// library; absent when no registration has the number.
std::optional<HotKeyDescription> describeHotKey(std::uint32_t hotKeyNumber);
