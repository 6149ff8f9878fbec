#pragma once

#include "AppError.h"

#include <QString>
#include <optional>

// Reads a text file: a byte-order mark chooses UTF-8 or UTF-16, otherwise the bytes must be UTF-8.
// Anything else (a binary file, say) is refused, so that no caller mistakes it for text.
class TextReader {
public:
    TextReader() = delete;
    static std::optional<QString> readText(const QString& path, AppError* error = nullptr);
    static std::optional<QString> decode(const QByteArray& data);
};
