#pragma once

#include <optional>

// Ordered by raw value; comparisons compare the raw values.
enum class LogLevel : int {
    none = 0,
    severe = 1,
    error = 2,
    warning = 3,
    notice = 4,
    info = 5,
    debug = 6,
    all = 7,
};

// Accepts 0 to 7; anything else has no level.
std::optional<LogLevel> logLevelFromRawValue(int rawValue);
