#pragma once

#include "UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

// The files of the history folder, opened without following a symbolic link: a link placed
// there (by another account with access to the folder, or by mistake) never leads a read or a
// write of the history anywhere else.
namespace HistoryFiles {

// Opens `path` itself (O_NOFOLLOW added to `flags`); errno tells why when it cannot.
UniqueFd open(const QString& path, int flags, mode_t mode = 0600);

// Why a file of the history cannot be opened or written, as the end of a sentence.
QString reason(int errnoValue);

// A whole regular file; `error` gets the reason (see `reason`) when it cannot be read.
std::optional<QByteArray> read(const QString& path, QString* error, qint64 maximumSize = -1);

// Replaces `path` atomically with `data` (0600): a temporary file beside it, flushed, renamed
// over it. A link at `path` is replaced itself; what it leads to is left alone. The reason when
// it cannot.
std::optional<QString> replace(const QString& path, const QByteArray& data);

// Why the folder cannot hold a history without following a link: it is one itself.
std::optional<QString> linkedFolder(const QString& folder);

} // namespace HistoryFiles
