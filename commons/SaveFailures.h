#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <mutex>

class BackgroundFileWriter;

// The files of ours whose newest contents could not be written (a full disk, a folder made
// read-only): what is unsaved stays with its writer, which tries again by itself; this list lets
// the window tell the user and the end of the program ask before it loses anything. Any thread;
// `changed` reaches receivers on their own thread.
class SaveFailures : public QObject {
    Q_OBJECT
public:
    struct Failure {
        QString path;
        QString reason;
        bool operator==(const Failure& other) const = default;
    };

    static SaveFailures& shared();

    // From a writer's thread.
    void report(BackgroundFileWriter* writer, const QString& path, const QString& reason);
    void resolve(BackgroundFileWriter* writer, const QString& path);
    // A writer that goes: its failures go with it.
    void forget(BackgroundFileWriter* writer);

    QList<Failure> failures() const;
    bool isEmpty() const;

    // Hands the failed file to its writer again at once (the user's "Try Again").
    void retry(const QString& path);
    // Every failed file, then waits until those writes are done (the end of the program). Main
    // thread, as writers are made and destroyed there.
    void retryAllAndWait();

signals:
    void changed();

private:
    struct Entry {
        BackgroundFileWriter* writer = nullptr;
        Failure failure;
    };
    QList<BackgroundFileWriter*> writersOf(const QString* path) const;

    mutable std::mutex mutex;
    QList<Entry> entries;
};
