#pragma once

#include "AppError.h"

#include <QByteArray>
#include <QString>
#include <optional>

// An opaque, persistable reference to a file: the absolute path plus the file's device and inode,
// in a small versioned blob. Resolving finds the file by its path, else by its inode in its former
// folder (after a rename); it is stale when found by inode or when the inode changed.
//
// A path that was a symbolic link when the reference was made is followed only while it still
// leads to the same file (the same device and inode, or the same target path after that file was
// saved by replacing it); a path that was a plain file and has become a link is never followed.
class Bookmark {
public:
    Bookmark() = delete;

    struct Resolution {
        QString path;
        bool isStale = false;
        // The plain file to read and write: `path` itself, or the target of the link at `path`.
        // Empty when the link is refused.
        QString filePath;
        // The path is now a link that was not made at linking, or leads to another file.
        bool replacedByLink = false;
    };

    static std::optional<QByteArray> create(const QString& path, AppError* error = nullptr);
    static std::optional<Resolution> resolve(const QByteArray& data, AppError* error = nullptr);
    // The path recorded when the reference was made or last refreshed; empty for bad data.
    static QString storedPath(const QByteArray& data);
};
