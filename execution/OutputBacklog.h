#pragma once

#include <QtGlobal>
#include <condition_variable>
#include <memory>
#include <mutex>

// The output of one run that has been read from its pipes and is not yet done with: waiting
// for the main thread, or kept by a consumer that writes it on a thread of its own. The
// reader takes its share before it queues a chunk and waits while the backlog is full, so a
// slow consumer holds the script back on its full pipe, as a terminal does, instead of
// letting memory grow.
class OutputBacklog {
public:
    // Bytes held; returned when the hold goes. Movable, not copyable.
    class Hold {
    public:
        Hold() = default;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        ~Hold() { reset(); }
        void reset();
        qint64 bytes() const { return size; }

    private:
        friend class OutputBacklog;
        Hold(std::shared_ptr<OutputBacklog> backlog, qint64 bytes);
        std::shared_ptr<OutputBacklog> owner;
        qint64 size = 0;
    };

    static std::shared_ptr<OutputBacklog> create(qint64 limit);
    explicit OutputBacklog(qint64 limit) : limit(limit) {}

    // The reader's share: waits while the backlog is at its limit (a chunk larger than the
    // limit still goes, alone). An empty hold once cancelled.
    Hold acquire(qint64 bytes);
    // A consumer's share, for a chunk it keeps after its handler returns: never waits.
    Hold hold(qint64 bytes);
    // Wakes the reader and lets nothing wait any more (the capture is going).
    void cancel();

    qint64 held() const;

private:
    void release(qint64 bytes);

    const qint64 limit;
    mutable std::mutex mutex;
    std::condition_variable room;
    qint64 used = 0;
    bool cancelled = false;
    std::weak_ptr<OutputBacklog> self;
};
