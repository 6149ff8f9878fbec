#pragma once

#include <QString>
#include <functional>

class WindowNotices;

// Tells in the main window that a file of the data folder could not be read at start-up, so that
// an empty library or missing hot keys are not mistaken for a first launch.
class UnreadableFileNotice {
public:
    UnreadableFileNotice() = delete;

    // Moves the file aside at once through `setAside` (a store's setAsideUnreadableFile) and,
    // when there was one to move, posts a notice with "Show file". `whatItHolds` ends the text
    // ("Your scripts are in that file."). The key of the notice is the file's name.
    static void setAsideAndTell(const QString& fileName, const QString& whatItHolds,
                                const std::function<bool(QString* asidePath)>& setAside,
                                WindowNotices& notices);
};
