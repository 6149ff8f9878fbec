/*
 * Checks an integer's range before the cast, so -1 and 8 yield nullopt.
 */
#include "LogLevel.h"

std::optional<LogLevel> logLevelFromRawValue(int rawValue) {
    if (rawValue < static_cast<int>(LogLevel::none) || rawValue > static_cast<int>(LogLevel::all)) {
        return std::nullopt;
    }
    return static_cast<LogLevel>(rawValue);
}
