#pragma once

#include "AppError.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct stat;

namespace FileIO {

// Writes all of `data` to `fd`, going on after interrupted or partial writes; false on an error
// (errno tells which).
bool writeAll(int fd, const QByteArray& data);

// Reads a whole regular file; on failure answers nothing and fills `error` when given. The file is
// opened without blocking and anything but a regular file (a FIFO, a device, a socket) is refused,
// so that nothing put in a file's place can hang the reader. A file larger than `maximumSize`
// bytes (when not negative) is refused before it is read.
std::optional<QByteArray> readWholeFile(const QString& path, AppError* error = nullptr,
                                        qint64 maximumSize = -1);

// The same, on a file opened already: `fd` is read from its current position to its end.
std::optional<QByteArray> readOpenFile(int fd, const QString& path, AppError* error,
                                       qint64 maximumSize = -1);

// Opens a file for reading without blocking on a FIFO and answers the descriptor (close it) when
// it is a regular file, with its status in `status`; -1 and `error` otherwise.
int openRegularFile(const QString& path, struct stat& status, AppError* error);

// How a written file's permission bits are chosen.
enum class Permissions {
    // A file of ours: 0600 whatever the umask and the bits of the file it replaces.
    privateFile,
    // A file of the user's: an existing one keeps its bits, a new one gets 0666 less the umask.
    userFile,
};

// Replaces a file's contents atomically: a temporary file in the same folder, flushed, then
// renamed over the target. A symbolic link is followed, so its target is replaced and the link
// stays. Answers the error on failure, the target then being untouched.
std::optional<AppError> writeFileAtomically(const QString& path, const QByteArray& data,
                                            Permissions permissions = Permissions::privateFile);

// Removes the temporary files that writes of `path` left behind when the process died during one
// (".<name>.<random>" beside it), if they are older than `minimumAgeSeconds`; a younger one may
// belong to a write in progress. Answers how many were removed.
int removeLeftoverTemporaries(const QString& path, int minimumAgeSeconds);

} // namespace FileIO
