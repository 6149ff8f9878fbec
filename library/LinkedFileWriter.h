#pragma once

#include "AppError.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The one writer of linked files: texts are written on a worker thread, in order, coalesced per
// file (the file gets the latest text at most `coalescingDelay` after the first edit not yet
// written), so that typing neither rewrites the user's file per keystroke nor waits for an fsync
// on the GUI thread.
//
// A file that changed on disk since this process last read or wrote it is not overwritten: the
// write is dropped and reported as a conflict, unless it was scheduled with `force`.
// A path that has become a symbolic link is not written through.
class LinkedFileWriter : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        QString path;
        QString text;
        bool written = false;
        bool conflict = false;
        bool replacedByLink = false;
        std::optional<AppError> error;
    };
    // Called on the GUI thread, while the receiver of `schedule` exists.
    using Completion = std::function<void(const Outcome&)>;

    LinkedFileWriter();
    ~LinkedFileWriter() override;

    // The writer of the process, made on the GUI thread at first use; everything is written at
    // the application's end.
    static LinkedFileWriter& shared();

    // `path` is a plain file (links already resolved). A text scheduled again before it was
    // written replaces the older one.
    void schedule(const QString& path, const QString& text, QObject* receiver,
                  Completion completion, bool force = false);
    // Hands the file's waiting text to the worker now.
    void flush(const QString& path);
    // Writes every waiting text and waits for the worker, then runs the completions.
    void flushAndWait();
    // Drops the file's waiting text.
    void cancel(const QString& path);
    // A text for the file is waiting or being written.
    bool hasUnwritten(const QString& path) const;
    // The file as it is now is what this process knows (it has just been read).
    void noteSeen(const QString& path);
    // The file is as this process last read or wrote it (same inode, size and times).
    bool isAsKnown(const QString& path) const;

    // About one write a second while typing, each edit on disk within a second.
    static constexpr int defaultCoalescingDelay = 800;
    int coalescingDelay() const;
    void setCoalescingDelay(int milliseconds);

private:
    using Clock = std::chrono::steady_clock;
    struct Stamp {
        quint64 device = 0, inode = 0, size = 0;
        qint64 modified = 0, changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Job {
        QString path;
        QString text;
        bool force = false;
        Clock::time_point due;
        QPointer<QObject> receiver;
        Completion completion;
    };
    struct Done {
        Outcome outcome;
        QPointer<QObject> receiver;
        Completion completion;
    };

    static std::optional<Stamp> stampOf(const QString& path);
    void run();
    Outcome perform(const Job& job);
    void deliverCompletions();

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> pending; // at most one per path, in the order first scheduled
    QHash<QString, int> inFlight;
    QHash<QString, Stamp> known;
    std::deque<Done> completions;
    bool stopping = false;
    std::chrono::milliseconds delay{defaultCoalescingDelay};
    std::thread worker;
};
