#pragma once

#include <QString>
#include <optional>

// A fresh location for a temporary file: a new private folder (mode 0700) under
// $XDG_RUNTIME_DIR when it is set to an absolute path, else under the temporary folder,
// followed by a new upper-case UUID. The file itself is not created; nothing is deleted later.
// On failure the error is logged as "tempraryFile()" and nothing is answered.
std::optional<QString> tempraryFile();
