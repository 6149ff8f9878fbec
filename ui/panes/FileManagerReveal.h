#pragma once

#include <QString>

// Shows a file in the desktop's file manager: org.freedesktop.FileManager1.ShowItems on the
// session bus (asynchronously, so that a slow file manager never freezes the window), or the
// file's folder opened in the default application when no file manager answers.
class FileManagerReveal {
public:
    FileManagerReveal() = delete;

    static void reveal(const QString& path);
};
