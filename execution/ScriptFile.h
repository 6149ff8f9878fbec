#pragma once

#include "AppError.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>
#include <variant>

// File operations of a run's temporary script file.
namespace ScriptFile {

// Writes the file atomically (a temporary file in the same folder renamed over it), readable
// and writable by its owner only (0600).
std::optional<AppError> writePrivately(const QString& path, const QByteArray& data);

// The permission bits (07777) of a file, or the error of the system.
std::variant<mode_t, AppError> permissions(const QString& path);
std::optional<AppError> setPermissions(const QString& path, mode_t mode);

// Removes the run's copy of its script and the private folder made for it (when nothing else
// is left in it): the copy holds the script's text, secrets included, and nobody needs it once
// the run has ended.
void removeWithFolder(const QString& path);

} // namespace ScriptFile
