#pragma once

#include "RegisteredHotKey.h"

#include <QString>
#include <cstdint>

// A script's binding as handed to the user interface.
struct HotKeyInfos {
    QString id;
    QString key;
    std::uint64_t modifiers = 0;

    bool operator==(const HotKeyInfos&) const = default;

    static HotKeyInfos from(const RegisteredHotKey& binding) {
        return {binding.id, binding.key, binding.modifiers};
    }
};
