#pragma once

#include <QString>

// The one writer of a data folder: an exclusive lock (flock) on a lock file inside it, held for
// the life of this object. A second instance of the application that finds it taken writes
// nothing there. The descriptor is closed on exec, so that scripts started by the holder never
// inherit the lock.
class DataFolderLock {
public:
    enum class Outcome {
        held,          // this process holds the lock now
        heldByAnother, // another process holds it
        unavailable,   // no lock can be taken here (see errorText); nothing else holds one
    };

    // Tries at once, without waiting.
    explicit DataFolderLock(const QString& folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    Outcome outcome() const { return result; }
    QString folder() const { return folderPath; }
    QString lockFilePath() const;
    // Why no lock could be taken, when the outcome is `unavailable`.
    QString errorText() const { return error; }

    static QString fileName();

private:
    QString folderPath;
    int fd = -1;
    Outcome result = Outcome::unavailable;
    QString error;
};
