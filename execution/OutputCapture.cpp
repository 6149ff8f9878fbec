#include "OutputCapture.h"

#include "Utf8StreamDecoder.h"

#include <QPointer>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr qsizetype readSize = 256 * 1024;
constexpr int pipeSize = 1024 * 1024;
// Beyond this a burst's buffer is given back rather than kept for the next delivery.
constexpr qsizetype spareCapacityKept = 4 * 1024 * 1024;

} // namespace

struct OutputCapture::Shared {
    struct Stream {
        UniqueFd readEnd;
        Utf8StreamDecoder decoder;
    };

    std::array<Stream, 2> streams; // standard output, standard error
    UniqueFd outputWriteEnd;
    UniqueFd errorWriteEnd;
    UniqueFd wake; // an eventfd: a drain request or the request to stop
    std::atomic<bool> stopRequested{false};
    std::thread thread;

    // Between the reader and the owner's thread.
    std::mutex mutex;
    QString pending;
    std::vector<std::pair<OutputStream, QByteArray>> pendingChunks;
    bool deliveryScheduled = false;
    std::uint64_t drainRequested = 0;
    std::uint64_t drainCompleted = 0;
    bool ended = false;

    // The owner's thread only. The two texts take turns, so that their memory is reused
    // instead of being allocated (and faulted in) anew for every delivery.
    QString spare;
    std::vector<std::pair<OutputStream, QByteArray>> spareChunks;
    Sink sink;
    ChunkSink chunkSink;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> drainWaiters;

    void run(OutputCapture* owner);
    void push(OutputCapture* owner, QString text, bool mustSchedule);
    void pushBytes(OutputCapture* owner, Stream& stream, QByteArrayView bytes);
    OutputStream kindOf(const Stream& stream) const {
        return &stream == &streams[0] ? OutputStream::standardOutput : OutputStream::standardError;
    }
    bool schedule(bool mustSchedule); // with the mutex held
    bool readOnce(Stream& stream, std::vector<char>& buffer, OutputCapture* owner);
    void drain(std::vector<char>& buffer, OutputCapture* owner);
    void closeStream(Stream& stream, OutputCapture* owner);
};

std::unique_ptr<OutputCapture> OutputCapture::create(AppError* error) {
    std::unique_ptr<OutputCapture> capture(new OutputCapture());
    auto& shared = *capture->shared;
    auto fail = [&](const QString& what) {
        if (error) {
            *error = AppError::fromErrno(errno, what);
        }
        return nullptr;
    };
    for (int i = 0; i < 2; ++i) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return fail(QStringLiteral("The output of the script couldn't be captured."));
        }
        shared.streams[i].readEnd.reset(fds[0]);
        (i == 0 ? shared.outputWriteEnd : shared.errorWriteEnd).reset(fds[1]);
        // Only the reading end is non-blocking: the child writes as to any pipe.
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        if (i == 0) {
            // A larger buffer for standard output means fewer wake-ups for a talkative child;
            // the system may refuse (a per-user limit), which only costs speed.
            ::fcntl(fds[0], F_SETPIPE_SZ, pipeSize);
        }
    }
    shared.wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!shared.wake) {
        return fail(QStringLiteral("The output of the script couldn't be captured."));
    }
    return capture;
}

OutputCapture::OutputCapture() : shared(std::make_shared<Shared>()) {}

OutputCapture::~OutputCapture() {
    if (shared->thread.joinable()) {
        shared->stopRequested = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(shared->wake.get(), &one, sizeof one);
        shared->thread.join();
    }
}

UniqueFd OutputCapture::takeOutputWriteEnd() {
    return std::move(shared->outputWriteEnd);
}

UniqueFd OutputCapture::takeErrorWriteEnd() {
    return std::move(shared->errorWriteEnd);
}

void OutputCapture::start(Sink sink, ChunkSink chunks) {
    if (shared->thread.joinable()) {
        return;
    }
    shared->sink = std::move(sink);
    shared->chunkSink = std::move(chunks);
    shared->thread = std::thread([s = shared.get(), this] { s->run(this); });
}

void OutputCapture::whenDrained(std::function<void()> done) {
    bool ended = false;
    {
        std::lock_guard lock(shared->mutex);
        ended = shared->ended || !shared->thread.joinable();
        if (!ended) {
            shared->drainWaiters.emplace_back(++shared->drainRequested, std::move(done));
        }
    }
    if (ended) {
        // Everything read has been handed over: a delivery (which runs the waiter after what
        // is still waiting) is enough. Never called back from within this call.
        shared->drainWaiters.emplace_back(0, std::move(done));
        QMetaObject::invokeMethod(
            this, [this] { deliver(); }, Qt::QueuedConnection);
        return;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(shared->wake.get(), &one, sizeof one);
}

bool OutputCapture::atEnd() const {
    std::lock_guard lock(shared->mutex);
    return shared->ended && shared->pending.isEmpty() && shared->pendingChunks.empty() &&
           !shared->deliveryScheduled;
}

void OutputCapture::deliver() {
    // The sink and the waiters may end this capture's life: keep what is used here alive and
    // touch nothing else of it afterwards.
    const std::shared_ptr<Shared> keep = shared;
    std::uint64_t completed = 0;
    bool ended = false;
    {
        std::lock_guard lock(keep->mutex);
        std::swap(keep->pending, keep->spare);
        std::swap(keep->pendingChunks, keep->spareChunks);
        keep->deliveryScheduled = false;
        completed = keep->drainCompleted;
        ended = keep->ended;
    }
    QPointer<OutputCapture> alive(this);
    if (keep->chunkSink) {
        auto chunkSink = keep->chunkSink;
        for (const auto& [stream, bytes] : keep->spareChunks) {
            chunkSink(stream, bytes);
            if (!alive) {
                return;
            }
        }
    }
    keep->spareChunks.clear();
    if (!keep->spare.isEmpty() && keep->sink) {
        auto sink = keep->sink;
        sink(keep->spare);
    }
    if (keep->spare.capacity() > spareCapacityKept) {
        keep->spare = QString();
    } else {
        keep->spare.resize(0);
    }
    if (!alive) {
        return;
    }
    std::vector<std::function<void()>> ready;
    auto& waiters = shared->drainWaiters;
    for (auto it = waiters.begin(); it != waiters.end();) {
        if (ended || it->first <= completed) {
            ready.push_back(std::move(it->second));
            it = waiters.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& done : ready) {
        done();
    }
}

// Whether a delivery must be posted; the caller holds the mutex and posts after releasing it.
bool OutputCapture::Shared::schedule(bool mustSchedule) {
    if ((mustSchedule || !pending.isEmpty() || !pendingChunks.empty()) && !deliveryScheduled) {
        deliveryScheduled = true;
        return true;
    }
    return false;
}

void OutputCapture::Shared::push(OutputCapture* owner, QString text, bool mustSchedule) {
    bool post = false;
    {
        std::lock_guard lock(mutex);
        pending.append(text);
        post = schedule(mustSchedule);
    }
    if (post) {
        QMetaObject::invokeMethod(
            owner, [owner] { owner->deliver(); }, Qt::QueuedConnection);
    }
}

// Decodes straight into the text that waits for delivery: no copy of the chunk on the way.
void OutputCapture::Shared::pushBytes(OutputCapture* owner, Stream& stream, QByteArrayView bytes) {
    bool post = false;
    {
        std::lock_guard lock(mutex);
        pendingChunks.emplace_back(kindOf(stream), QByteArray(bytes.data(), bytes.size()));
        stream.decoder.decodeAppending(bytes, pending);
        post = schedule(false);
    }
    if (post) {
        QMetaObject::invokeMethod(
            owner, [owner] { owner->deliver(); }, Qt::QueuedConnection);
    }
}

void OutputCapture::Shared::closeStream(Stream& stream, OutputCapture* owner) {
    stream.readEnd.reset();
    push(owner, stream.decoder.finish(), false);
}

// Reads what one pipe offers now; false once it has reached its end.
bool OutputCapture::Shared::readOnce(Stream& stream, std::vector<char>& buffer,
                                     OutputCapture* owner) {
    for (;;) {
        const ssize_t n = ::read(stream.readEnd.get(), buffer.data(), buffer.size());
        if (n > 0) {
            pushBytes(owner, stream, QByteArrayView(buffer.data(), n));
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            return true;
        }
        closeStream(stream, owner);
        return false;
    }
}

// Reads at least what each pipe holds at this moment, so that a writer that goes on (a child
// of the script) cannot keep the drain from completing.
void OutputCapture::Shared::drain(std::vector<char>& buffer, OutputCapture* owner) {
    for (auto& stream : streams) {
        if (!stream.readEnd) {
            continue;
        }
        int available = 0;
        if (::ioctl(stream.readEnd.get(), FIONREAD, &available) != 0) {
            available = 0;
        }
        qsizetype left = available;
        for (;;) {
            const ssize_t n = ::read(stream.readEnd.get(), buffer.data(), buffer.size());
            if (n > 0) {
                pushBytes(owner, stream, QByteArrayView(buffer.data(), n));
                left -= n;
                if (left <= 0) {
                    break;
                }
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n == 0 || (n < 0 && errno != EAGAIN)) {
                closeStream(stream, owner);
            }
            break;
        }
    }
}

void OutputCapture::Shared::run(OutputCapture* owner) {
    std::vector<char> buffer(readSize);
    while (!stopRequested.load()) {
        pollfd fds[3] = {{wake.get(), POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
        int open = 0;
        for (int i = 0; i < 2; ++i) {
            if (streams[i].readEnd) {
                fds[i + 1].fd = streams[i].readEnd.get();
                ++open;
            }
        }
        if (open == 0) {
            break;
        }
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        bool drainAsked = false;
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto n = ::read(wake.get(), &count, sizeof count);
            if (stopRequested.load()) {
                break;
            }
            drainAsked = true;
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].readEnd && (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) {
                readOnce(streams[i], buffer, owner);
            }
        }
        if (drainAsked) {
            std::uint64_t requested = 0;
            {
                std::lock_guard lock(mutex);
                requested = drainRequested;
            }
            drain(buffer, owner);
            {
                std::lock_guard lock(mutex);
                drainCompleted = requested;
            }
            push(owner, QString(), true);
        }
    }
    if (stopRequested.load()) {
        return;
    }
    {
        std::lock_guard lock(mutex);
        ended = true;
    }
    push(owner, QString(), true);
}
