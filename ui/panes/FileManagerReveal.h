#pragma once

#include <QString>
#include <functional>

// Shows a file in the desktop's file manager: org.freedesktop.FileManager1.ShowItems on the
// session bus (asynchronously, so that a slow file manager never freezes the window), or the
// file's folder opened in the default application when no file manager answers. When neither
// can be done, `failed` is called (on the main thread) with a sentence for the user.
class FileManagerReveal {
public:
    FileManagerReveal() = delete;

    static void reveal(const QString& path,
                       const std::function<void(const QString& problem)>& failed = {});
};
