#pragma once

#include <QString>
#include <optional>

// A data file that failed to load is never written over: before the next save it is moved aside
// as "<file>.corrupt-<UTC time>", so that the user's data survives for repair.
namespace DamagedFile {

// Moves `path` aside and logs `setAsideText` followed by the new path; on failure logs
// `cannotText` followed by `path` and gives nothing (then nothing may be saved over it).
std::optional<QString> setAside(const QString& path, const QString& setAsideText,
                                const QString& cannotText);

} // namespace DamagedFile
