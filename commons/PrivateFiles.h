#pragma once

#include "AppError.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

struct stat;

// The data files of ours are the user's alone: folders 0700, files 0600, whatever the umask. What
// other users could change is never used; what they could merely read is made private.
namespace PrivateFiles {

// Who besides us can reach a file or folder.
enum class Exposure {
    none,
    // Others can read it (or the user's own private group can write it): made private on sight.
    readableByOthers,
    // Another user owns it, or others can write it: not to be used.
    writableByOthers,
};

Exposure exposure(const struct stat& status);

// "mode 0777, owner uid 1000, group gid 100": what the messages say of a file's access.
QString describeAccess(const struct stat& status);

// Creates a folder and its missing parents with mode 0700 whatever the umask; folders that exist
// already are left as they are. Answers the error on failure.
std::optional<AppError> makeFolder(const QString& path);

// Examines a folder of ours (following a symbolic link): one that others can merely read loses the
// others' bits (0755 gives 0700, a read-only 0555 gives 0500), with a debug record. Answers its
// exposure after that; `status` gets its status. Absent when it cannot be examined.
std::optional<Exposure> secureFolder(const QString& path, struct stat* status = nullptr);

// Reads one of our own files as FileIO::readWholeFile does (no FIFO can hang it); the file must
// be ours and writable by no one else. One that others can merely read keeps only the owner's read
// and write bits (0644 gives 0600, 0444 gives 0400), with a debug record. A file that others can
// change is not read: the answer is absent, `error` says why and `refused` is set (it is false on
// every other outcome).
std::optional<QByteArray> readFile(const QString& path, AppError* error, bool* refused,
                                   qint64 maximumSize = -1);

// Before another writer (QSettings) writes a file of ours: a missing file is created empty with
// mode 0600, so that the writer keeps that mode; a regular file that others can read keeps only the
// owner's read and write bits. False, with `error`, when something that is no regular file is in
// the way.
bool prepareFile(const QString& path, AppError* error);

} // namespace PrivateFiles
