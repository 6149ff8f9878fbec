#pragma once

#include "AppError.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// One stored binding of "HotKeys.json": a script id, a key text and the raw modifier flags.
struct RegisteredHotKey {
    QString id;
    QString key;
    std::uint64_t modifiers = 0;

    bool operator==(const RegisteredHotKey&) const = default;

    // The compact JSON array of the file, one object per binding in order, keys "id", "key",
    // "modifiers".
    // Answers nothing (and the error) when a text cannot be written as UTF-8.
    static std::optional<QByteArray> encode(const std::vector<RegisteredHotKey>& bindings,
                                            AppError* error = nullptr);
    // Strict: not JSON, not an array, a missing key, a wrongly typed value, a negative or
    // non-integral "modifiers" fail; `error` then says which. Other keys are ignored.
    static std::optional<std::vector<RegisteredHotKey>> decode(const QByteArray& data,
                                                               AppError* error = nullptr);
};
