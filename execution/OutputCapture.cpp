#include "OutputCapture.h"

#include "AppLogger.h"
#include "OutputBacklog.h"
#include "Utf8StreamDecoder.h"

#include <QPointer>
#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr qsizetype readSize = 256 * 1024;
// A read at least this large is handed over in the buffer it was read into; a smaller one is
// copied out, so that a chunk never takes much more memory than its bytes.
constexpr qsizetype keptReadSize = readSize / 4;
constexpr int pipeSize = 1024 * 1024;
// Beyond this a burst's buffer is given back rather than kept for the next delivery.
constexpr qsizetype spareCapacityKept = 2 * 1024 * 1024;
// Bytes read and not yet taken by the main thread beyond which reading waits.
constexpr qsizetype pendingLimit = 512 * 1024;
// Bytes read and not yet done with, by the main thread or by consumers that keep chunks to
// write them on threads of their own, beyond which reading waits. Deeper than what may wait
// for the main thread: a writer thread that a busy machine leaves without a processor for a
// while then does not stall the others at once.
constexpr qsizetype heldLimit = 8 * 1024 * 1024;
// The free space of the log file's file system is looked at after every this many bytes: well
// below the reserve, so that no burst between two looks uses it up.
constexpr qint64 spaceCheckInterval = 1024 * 1024;
// What a log leaves free of its file system: a tenth of it, but at least 64 MiB and never more
// than 1 GiB (a tenth of a large disk that is mostly full is room to spare for a log).
constexpr qint64 reserveBytes = 64 * 1024 * 1024;
constexpr qint64 largestReserveBytes = qint64(1024) * 1024 * 1024;

// Whether the file system of `fd` keeps that reserve free for the rest of the system. Answers
// true when it cannot tell.
bool keepsItsReserve(int fd) {
    struct statvfs fs {};
    if (::fstatvfs(fd, &fs) != 0 || fs.f_blocks == 0) {
        return true;
    }
    const auto block = static_cast<qint64>(fs.f_frsize);
    const auto available = static_cast<qint64>(fs.f_bavail) * block;
    const qint64 tenth = static_cast<qint64>(fs.f_blocks) * block / 10;
    return available >= std::clamp(tenth, reserveBytes, largestReserveBytes);
}

QString stateReason(OutputCapture::LogFileStatus::State state, int error) {
    if (state == OutputCapture::LogFileStatus::State::failed) {
        return QString::fromLocal8Bit(::strerror(error));
    }
    return QStringLiteral("its size limit or the free space of its file system");
}

} // namespace

struct OutputCapture::Shared {
    struct Stream {
        UniqueFd readEnd;
        Utf8StreamDecoder decoder;
    };
    struct Chunk {
        OutputStream stream;
        QByteArray bytes;
        OutputBacklog::Hold hold; // until the chunk has been handed to every sink
    };

    std::array<Stream, 2> streams; // standard output, standard error
    UniqueFd outputWriteEnd;
    UniqueFd errorWriteEnd;
    UniqueFd wake; // an eventfd: a drain request or the request to stop
    std::atomic<bool> stopRequested{false};
    std::thread thread;
    const std::shared_ptr<OutputBacklog> backlog = OutputBacklog::create(heldLimit);

    // Set before the reader starts: whether the output is decoded for a text sink.
    bool decodes = false;

    // The reader's only, once started; `logClosing` and `log` (under the mutex) are shared.
    UniqueFd logFile;
    QString logName; // for the journal
    qint64 logLimit = 0;
    qint64 sinceSpaceCheck = 0;
    std::atomic<bool> logClosing{false};

    // Between the reader and the owner's thread.
    mutable std::mutex mutex;
    std::condition_variable roomForMore;
    LogFileStatus log;
    QString pending;
    std::vector<Chunk> pendingChunks;
    qsizetype pendingBytes = 0;
    bool deliveryScheduled = false;
    std::uint64_t drainRequested = 0;
    std::uint64_t drainCompleted = 0;
    bool ended = false;

    // The owner's thread only. The two texts take turns, so that their memory is reused
    // instead of being allocated (and faulted in) anew for every delivery.
    QString spare;
    std::vector<Chunk> spareChunks;
    Sink sink;
    ChunkSink chunkSink;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> drainWaiters;

    void run(OutputCapture* owner);
    void push(OutputCapture* owner, QString text, bool mustSchedule);
    void pushBytes(OutputCapture* owner, Stream& stream, QByteArray bytes);
    void writeToLog(QByteArrayView bytes);
    void endLog(LogFileStatus::State state, int error);
    OutputStream kindOf(const Stream& stream) const {
        return &stream == &streams[0] ? OutputStream::standardOutput : OutputStream::standardError;
    }
    bool schedule(bool mustSchedule); // with the mutex held
    ssize_t readChunk(Stream& stream, QByteArray& buffer, OutputCapture* owner);
    bool readOnce(Stream& stream, QByteArray& buffer, OutputCapture* owner);
    void drain(QByteArray& buffer, OutputCapture* owner);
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
        {
            std::lock_guard lock(shared->mutex);
            shared->stopRequested = true;
        }
        shared->roomForMore.notify_all();
        shared->backlog->cancel();
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(shared->wake.get(), &one, sizeof one);
        shared->thread.join();
    }
}

void OutputCapture::setLogFile(UniqueFd file, qint64 limit, const QString& name) {
    if (shared->thread.joinable() || !file) {
        return;
    }
    shared->logFile = std::move(file);
    shared->logName = name;
    shared->logLimit = limit;
    std::lock_guard lock(shared->mutex);
    shared->log.state = LogFileStatus::State::writing;
}

void OutputCapture::closeLogFile() {
    if (!shared->thread.joinable()) {
        // Never started, or ended (the reader closed it then): nothing else touches it.
        shared->logFile.reset();
        std::lock_guard lock(shared->mutex);
        if (shared->log.state == LogFileStatus::State::writing && !shared->ended) {
            shared->log.state = LogFileStatus::State::closed;
        }
        return;
    }
    shared->logClosing = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(shared->wake.get(), &one, sizeof one);
}

OutputBacklog::Hold OutputCapture::holdOutput(qint64 bytes) {
    return shared->backlog->hold(bytes);
}

OutputCapture::LogFileStatus OutputCapture::logFileStatus() const {
    std::lock_guard lock(shared->mutex);
    return shared->log;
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
    shared->decodes = static_cast<bool>(sink);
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
            done = nullptr;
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
        keep->pendingBytes = 0;
        keep->deliveryScheduled = false;
        completed = keep->drainCompleted;
        ended = keep->ended;
    }
    keep->roomForMore.notify_all();
    if (ended && keep->thread.joinable()) {
        // The reader has posted its last delivery and is returning: nothing of it is left
        // behind a finished run (its descriptors are closed, its thread gone).
        keep->thread.join();
        keep->wake.reset();
        keep->streams[0].readEnd.reset();
        keep->streams[1].readEnd.reset();
    }
    QPointer<OutputCapture> alive(this);
    if (keep->chunkSink) {
        auto chunkSink = keep->chunkSink;
        for (const Shared::Chunk& chunk : keep->spareChunks) {
            chunkSink(chunk.stream, chunk.bytes);
            if (!alive) {
                return;
            }
        }
    }
    if (!keep->spare.isEmpty() && keep->sink) {
        auto sink = keep->sink;
        sink(keep->spare);
    }
    // Done with: the reader may go on (their holds go with them).
    keep->spareChunks.clear();
    if (keep->spare.capacity() > spareCapacityKept || ended) {
        keep->spare = QString();
    } else {
        keep->spare.resize(0);
    }
    if (ended) {
        std::vector<Shared::Chunk>().swap(keep->spareChunks);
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

// Queues a chunk once the backlog has room, and decodes it straight into the text that waits
// for delivery when there is a text sink (no copy of the chunk on the way).
void OutputCapture::Shared::pushBytes(OutputCapture* owner, Stream& stream, QByteArray bytes) {
    writeToLog(bytes);
    // Waits while the main thread or a consumer has not done with what came before (see the
    // class comment).
    OutputBacklog::Hold hold = backlog->acquire(bytes.capacity());
    bool post = false;
    {
        std::unique_lock lock(mutex);
        roomForMore.wait(lock, [&] { return pendingBytes < pendingLimit || stopRequested; });
        if (stopRequested) {
            return;
        }
        pendingBytes += bytes.size();
        if (decodes) {
            stream.decoder.decodeAppending(bytes, pending);
        }
        pendingChunks.push_back(Chunk{kindOf(stream), std::move(bytes), std::move(hold)});
        post = schedule(false);
    }
    if (post) {
        QMetaObject::invokeMethod(
            owner, [owner] { owner->deliver(); }, Qt::QueuedConnection);
    }
}

void OutputCapture::Shared::endLog(LogFileStatus::State state, int error) {
    logFile.reset();
    qint64 written = 0;
    {
        std::lock_guard lock(mutex);
        log.state = state;
        log.error = error;
        written = log.bytesWritten;
    }
    // Once a run: the file ends here, whatever comes later.
    if (state == LogFileStatus::State::limited || state == LogFileStatus::State::failed) {
        AppLogger::error(QStringLiteral("The log %1 holds only the first %2 bytes of the output "
                                        "of its run (%3); the rest is not in it.")
                             .arg(logName, QString::number(written), stateReason(state, error)));
    }
}

void OutputCapture::Shared::writeToLog(QByteArrayView bytes) {
    if (!logFile) {
        return;
    }
    if (logClosing.load()) {
        endLog(LogFileStatus::State::closed, 0);
        return;
    }
    qint64 written = 0;
    {
        std::lock_guard lock(mutex);
        written = log.bytesWritten;
    }
    // What fits under the limit goes in; the file ends there.
    const bool reachesLimit = written + bytes.size() >= logLimit;
    if (reachesLimit) {
        bytes = bytes.first(qMax<qint64>(0, logLimit - written));
    }
    sinceSpaceCheck += bytes.size();
    if (sinceSpaceCheck >= spaceCheckInterval) {
        sinceSpaceCheck = 0;
        if (!keepsItsReserve(logFile.get())) {
            endLog(LogFileStatus::State::limited, 0);
            return;
        }
    }
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(logFile.get(), data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            {
                std::lock_guard lock(mutex);
                log.bytesWritten += bytes.size() - left;
            }
            endLog(LogFileStatus::State::failed, error);
            return;
        }
        data += n;
        left -= n;
    }
    {
        std::lock_guard lock(mutex);
        log.bytesWritten += bytes.size();
    }
    if (reachesLimit) {
        endLog(LogFileStatus::State::limited, 0);
    }
}

void OutputCapture::Shared::closeStream(Stream& stream, OutputCapture* owner) {
    stream.readEnd.reset();
    if (decodes) {
        push(owner, stream.decoder.finish(), false);
    }
}

// One read of a pipe, handed over: the number of bytes, 0 at its end, -1 with errno.
ssize_t OutputCapture::Shared::readChunk(Stream& stream, QByteArray& buffer, OutputCapture* owner) {
    if (buffer.size() != readSize) {
        buffer = QByteArray(readSize, Qt::Uninitialized);
    }
    const ssize_t n = ::read(stream.readEnd.get(), buffer.data(), static_cast<size_t>(readSize));
    if (n <= 0) {
        return n;
    }
    if (n >= keptReadSize) {
        buffer.truncate(n);
        pushBytes(owner, stream, std::exchange(buffer, QByteArray()));
    } else {
        pushBytes(owner, stream, QByteArray(buffer.constData(), n));
    }
    return n;
}

// Reads what one pipe offers now; false once it has reached its end.
bool OutputCapture::Shared::readOnce(Stream& stream, QByteArray& buffer, OutputCapture* owner) {
    for (;;) {
        const ssize_t n = readChunk(stream, buffer, owner);
        if (n > 0) {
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
void OutputCapture::Shared::drain(QByteArray& buffer, OutputCapture* owner) {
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
            const ssize_t n = readChunk(stream, buffer, owner);
            if (n > 0) {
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
    QByteArray buffer;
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
            if (logClosing.load() && logFile) {
                endLog(LogFileStatus::State::closed, 0);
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
    logFile.reset(); // complete: every byte read is in it
    if (stopRequested.load()) {
        return;
    }
    {
        std::lock_guard lock(mutex);
        ended = true;
    }
    push(owner, QString(), true);
}
