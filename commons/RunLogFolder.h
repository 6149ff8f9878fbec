#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Where runs' whole logs are written: "$XDG_CACHE_HOME/<bundle identifier>/logs"
// ("~/.cache/..." by default), a private folder (0700). Not the runtime folder: that one is a
// small RAM-backed file system that every program of the session needs, which a talkative run
// must never fill.
namespace RunLogFolder {

// The folder, created when missing; nothing (the error logged) when it cannot be made.
std::optional<QString> prepare();
// The folder's path, whether it exists or not.
QString path();
// Removes the logs of the folder last written before `before`: those of an instance that ended
// without removing them (a crash). Answers how many went.
int removeStale(const QDateTime& before);

} // namespace RunLogFolder
