#pragma once

#include "AppError.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace FileIO {

// Writes all of `data` to `fd`, going on after interrupted or partial writes; false on an error
// (errno tells which).
bool writeAll(int fd, const QByteArray& data);

// Reads a whole file; on failure answers nothing and fills `error` when given.
std::optional<QByteArray> readWholeFile(const QString& path, AppError* error = nullptr);

// Replaces a file's contents atomically: a temporary file in the same folder, flushed, then
// renamed over the target. A symbolic link is followed, so its target is replaced and the link
// stays; an existing file keeps its permission bits. Answers the error on failure, the target
// then being untouched.
std::optional<AppError> writeFileAtomically(const QString& path, const QByteArray& data);

// Removes the temporary files that writes of `path` left behind when the process died during one
// (".<name>.<random>" beside it), if they are older than `minimumAgeSeconds`; a younger one may
// belong to a write in progress. Answers how many were removed.
int removeLeftoverTemporaries(const QString& path, int minimumAgeSeconds);

} // namespace FileIO
