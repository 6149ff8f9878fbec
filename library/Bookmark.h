#pragma once

#include "AppError.h"

#include <QByteArray>
#include <QString>
#include <optional>

// An opaque, persistable reference to a file: the absolute path plus the file's device and inode,
// in a small versioned blob. Resolving finds the file by its path, else by its inode in its former
// folder (after a rename); it is stale when found by inode or when the inode changed.
class Bookmark {
public:
    Bookmark() = delete;

    struct Resolution {
        QString path;
        bool isStale = false;
    };

    static std::optional<QByteArray> create(const QString& path, AppError* error = nullptr);
    static std::optional<Resolution> resolve(const QByteArray& data, AppError* error = nullptr);
};
