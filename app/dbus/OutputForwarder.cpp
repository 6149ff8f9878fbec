#include "OutputForwarder.h"

#include <QDir>
#include <QFile>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace {

// Sent to a worker to cut a write short that would block for ever (a reader that never reads):
// its handler does nothing and is installed without SA_RESTART, so the write returns.
int wakeSignal() {
    static const int number = [] {
        const int chosen = SIGRTMIN + 7;
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(chosen, &action, nullptr);
        return chosen;
    }();
    return number;
}

struct Chunk {
    OutputStream stream = OutputStream::standardOutput;
    QByteArray bytes;
    OutputBacklog::Hold hold; // only while the chunk waits beyond both bounds
};

// A chunk in the file: its stream (one byte) and its size (four bytes), then its bytes.
constexpr qint64 headerSize = 5;

// Moves all `size` bytes between `data` and the file at `offset` with `transfer` (pread or
// pwrite), going on after a short transfer or an interruption; false when the file fails or
// ends first.
template <typename Transfer, typename Pointer>
bool transferAll(Transfer transfer, int fd, Pointer data, qint64 size, qint64 offset) {
    while (size > 0) {
        const ssize_t n = transfer(fd, data, static_cast<size_t>(size), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

bool pwriteAll(int fd, const char* data, qint64 size, qint64 offset) {
    return transferAll(::pwrite, fd, data, size, offset);
}

bool preadAll(int fd, char* data, qint64 size, qint64 offset) {
    return transferAll(::pread, fd, data, size, offset);
}

int openSpillFile(const QString& where) {
    const QByteArray folder = QFile::encodeName(where);
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    // File systems without unnamed files: a named one, removed at once.
    QByteArray name = folder + "/tarnwick-output-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) {
        ::unlink(name.constData());
    }
    return named;
}

// The room the file may take: its bound, and no more than half of what its file system has free.
qint64 spillRoom(int fd, qint64 bound) {
    struct statvfs fs {};
    if (::fstatvfs(fd, &fs) != 0) {
        return bound;
    }
    const auto available = static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
    return std::min(bound, available / 2);
}

} // namespace

struct OutputForwarder::Shared {
    std::array<UniqueFd, 2> fds;
    std::array<bool, 2> closed{false, false};

    mutable std::mutex mutex;
    std::condition_variable changed;
    // In order: `memory`, then the file's chunks, then `overflow` (what came while the file
    // could not be written).
    std::deque<Chunk> memory;
    qint64 memoryBytes = 0;
    UniqueFd spill;
    QString spillFolder = QDir::tempPath();
    qint64 spillBound = fileBound;
    qint64 spillLimit = 0; // for this filling of the file
    qint64 spillWritten = 0;
    qint64 spillRead = 0;
    bool spilling = false;
    // The file could not be written, or is at its limit: what comes waits in `overflow`, with
    // its hold, until the file has been emptied.
    bool spillClosed = false;
    std::deque<Chunk> overflow;
    qint64 overflowBytes = 0;
    bool finished = false;
    bool stopRequested = false;
    bool exited = false;

    std::thread thread;

    void run(OutputForwarder* owner);
    bool next(Chunk& chunk);
    bool readSpilled(Chunk& chunk, qint64 offset);
    void write(OutputForwarder* owner, const Chunk& chunk);
    // With the mutex held.
    void store(OutputStream stream, const QByteArray& bytes, OutputBacklog::Hold& hold);
};

OutputForwarder::OutputForwarder(UniqueFd standardOutput, UniqueFd standardError,
                                 std::function<void()> drained, std::function<void()> brokenPipe,
                                 QObject* parent)
    : QObject(parent), shared(std::make_shared<Shared>()), onDrained(std::move(drained)),
      onBrokenPipe(std::move(brokenPipe)) {
    wakeSignal();
    shared->fds[0] = std::move(standardOutput);
    shared->fds[1] = std::move(standardError);
    shared->thread = std::thread([s = shared.get(), this] { s->run(this); });
}

OutputForwarder::~OutputForwarder() {
    {
        std::lock_guard lock(shared->mutex);
        shared->stopRequested = true;
    }
    shared->changed.notify_all();
    // A write into a pipe nobody reads never returns by itself: interrupt it until the worker
    // has seen the request (a signal can land just before the write starts).
    const pthread_t handle = shared->thread.native_handle();
    for (;;) {
        std::unique_lock lock(shared->mutex);
        if (shared->exited) {
            break;
        }
        ::pthread_kill(handle, wakeSignal());
        shared->changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    shared->thread.join();
}

void OutputForwarder::push(OutputStream stream, const QByteArray& bytes, OutputBacklog::Hold hold) {
    if (bytes.isEmpty()) {
        return;
    }
    {
        std::lock_guard lock(shared->mutex);
        if (shared->finished || shared->stopRequested) {
            return;
        }
        shared->store(stream, bytes, hold);
    }
    shared->changed.notify_all();
}

void OutputForwarder::finish() {
    {
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
    }
    shared->changed.notify_all();
}

qint64 OutputForwarder::pendingBytes() const {
    std::lock_guard lock(shared->mutex);
    return shared->memoryBytes + (shared->spillWritten - shared->spillRead) + shared->overflowBytes;
}

qint64 OutputForwarder::bytesInMemory() const {
    std::lock_guard lock(shared->mutex);
    return shared->memoryBytes + shared->overflowBytes;
}

qint64 OutputForwarder::bytesInFile() const {
    std::lock_guard lock(shared->mutex);
    return shared->spillWritten;
}

void OutputForwarder::setFileFolderForTesting(const QString& folder, qint64 bound) {
    std::lock_guard lock(shared->mutex);
    shared->spillFolder = folder;
    shared->spillBound = bound;
}

void OutputForwarder::reportDrained() {
    if (onDrained) {
        onDrained();
    }
}

void OutputForwarder::reportBroken() {
    if (onBrokenPipe) {
        onBrokenPipe();
    }
}

void OutputForwarder::Shared::store(OutputStream stream, const QByteArray& bytes,
                                    OutputBacklog::Hold& hold) {
    const auto wait = [&] {
        // Never memory without bound in place of the file: the chunk keeps its hold, so the
        // run's output is not read until the client has taken some of what waits.
        overflow.push_back({stream, bytes, std::move(hold)});
        overflowBytes += bytes.size();
    };
    if (spillClosed || !overflow.empty()) {
        wait();
        return;
    }
    if (!spilling && memoryBytes + bytes.size() <= memoryBound) {
        memory.push_back({stream, bytes, {}});
        memoryBytes += bytes.size();
        return;
    }
    if (!spill) {
        spill.reset(openSpillFile(spillFolder));
    }
    if (!spill) {
        spillClosed = true;
        wait();
        return;
    }
    if (!spilling) {
        spillLimit = spillRoom(spill.get(), spillBound);
    }
    if (spillWritten + headerSize + bytes.size() > spillLimit) {
        spilling = true; // what is in memory goes first, then the file, then what waits
        spillClosed = true;
        wait();
        return;
    }
    char header[headerSize];
    header[0] = stream == OutputStream::standardError ? 1 : 0;
    const quint32 size = static_cast<quint32>(bytes.size());
    std::memcpy(header + 1, &size, sizeof size);
    // Into the page cache, never synced: as quick as keeping it in memory, without the memory.
    if (pwriteAll(spill.get(), header, headerSize, spillWritten) &&
        pwriteAll(spill.get(), bytes.constData(), bytes.size(), spillWritten + headerSize)) {
        spilling = true;
        spillWritten += headerSize + bytes.size();
        return;
    }
    spilling = true;
    spillClosed = true; // a full disk
    wait();
}

// The next chunk to write, waiting for one; false when the worker is to end.
bool OutputForwarder::Shared::next(Chunk& chunk) {
    std::unique_lock lock(mutex);
    for (;;) {
        if (stopRequested) {
            return false;
        }
        if (!memory.empty()) {
            chunk = std::move(memory.front());
            memory.pop_front();
            memoryBytes -= chunk.bytes.size();
            return true;
        }
        if (spillRead < spillWritten) {
            const qint64 offset = spillRead;
            lock.unlock(); // what lies before spillWritten is not written again
            const bool read = readSpilled(chunk, offset);
            lock.lock();
            spillRead = read ? offset + headerSize + chunk.bytes.size() : spillWritten;
            if (spillRead == spillWritten) {
                // All of the file is out: start again with what waited, and an empty file.
                [[maybe_unused]] const int truncated = ::ftruncate(spill.get(), 0);
                spillRead = spillWritten = 0;
                spilling = false;
                spillClosed = false;
                memory.swap(overflow);
                memoryBytes = std::exchange(overflowBytes, 0);
            }
            if (read) {
                return true;
            }
            continue;
        }
        if (!overflow.empty()) { // the file was never written
            memory.swap(overflow);
            memoryBytes = std::exchange(overflowBytes, 0);
            spilling = false;
            spillClosed = false;
            continue;
        }
        if (finished) {
            return false;
        }
        changed.wait(lock);
    }
}

bool OutputForwarder::Shared::readSpilled(Chunk& chunk, qint64 offset) {
    char header[headerSize];
    if (!preadAll(spill.get(), header, headerSize, offset)) {
        return false;
    }
    quint32 size = 0;
    std::memcpy(&size, header + 1, sizeof size);
    chunk.stream = header[0] == 1 ? OutputStream::standardError : OutputStream::standardOutput;
    chunk.bytes.resize(static_cast<qsizetype>(size));
    return preadAll(spill.get(), chunk.bytes.data(), size, offset + headerSize);
}

void OutputForwarder::Shared::write(OutputForwarder* owner, const Chunk& chunk) {
    const int index = chunk.stream == OutputStream::standardError ? 1 : 0;
    if (closed[index]) {
        return;
    }
    const int fd = fds[index].get();
    const char* data = chunk.bytes.constData();
    qsizetype left = chunk.bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n > 0) {
            data += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            std::lock_guard lock(mutex);
            if (stopRequested) {
                return;
            }
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            // The client's descriptor is non-blocking (its own choice, shared with it).
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, 100);
            std::lock_guard lock(mutex);
            if (stopRequested) {
                return;
            }
            continue;
        }
        closed[index] = true; // nothing more can be written there
        if (n < 0 && errno == EPIPE) {
            QMetaObject::invokeMethod(
                owner, [owner] { owner->reportBroken(); }, Qt::QueuedConnection);
        }
        return;
    }
}

void OutputForwarder::Shared::run(OutputForwarder* owner) {
    // A reader that went away makes the write fail with EPIPE here instead of ending the
    // program; the signal stays pending in this thread and goes with it. A terminal set to
    // stop background writers (stty tostop) lets a writer through that blocks SIGTTOU, rather
    // than stopping the whole program when it was started from that terminal.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGPIPE);
    sigaddset(&blocked, SIGTTOU);
    ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);

    Chunk chunk;
    while (next(chunk)) {
        write(owner, chunk);
        chunk.bytes = QByteArray();
        chunk.hold.reset(); // the run's output may be read again
    }
    bool drained = false;
    {
        std::lock_guard lock(mutex);
        drained = !stopRequested;
        fds[0].reset();
        fds[1].reset();
        spill.reset();
        exited = true;
    }
    changed.notify_all();
    if (drained) {
        QMetaObject::invokeMethod(
            owner, [owner] { owner->reportDrained(); }, Qt::QueuedConnection);
    }
}
