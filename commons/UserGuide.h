#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Where the user guide lies: installed beside the program (<prefix>/share/doc/tarnwick, so that
// an install under any prefix finds its own), else in the sources a build tree was made from,
// else where this build installs it. Installed, the HTML page comes before the Markdown it was
// made from; in the sources there is only the Markdown (the pictures lie beside it there).
class UserGuide {
public:
    UserGuide() = delete;

    static constexpr const char* pageName = "guide.html";
    static constexpr const char* fileName = "guide.md";

    // The first of `candidates()` that is a readable file; nothing when none is.
    static std::optional<QString> location();
    // The places looked at, in that order.
    static QStringList candidates();
    // What a window tells when there is no guide to open.
    static QString missingMessage();
    // When nothing could be started to show the guide at `path`.
    static QString unopenedMessage(const QString& path);

    // Tests: look only at `path` (empty: back to the standard places).
    static void setLocationOverride(const QString& path);
};
