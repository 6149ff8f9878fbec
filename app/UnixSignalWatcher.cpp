/*
 * Carries process signals to the event loop over a non-blocking socket pair: the handler writes
 * the signal number as one byte, the notifier on the other end wakes readPipe(), and that emits
 * signalReceived() for each byte. The descriptors are file-level because a signal handler is given
 * no object, so they belong to one instance at a time.
 */
#include "UnixSignalWatcher.h"

#include "AppLogger.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int writeEnd = -1;
int readEnd = -1;

void handler(int signalNumber) {
    // write() can change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Only an async-signal-safe write: the event loop does the rest.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(std::vector<int> signalNumbers, QObject* parent)
    : QObject(parent), watched(std::move(signalNumbers)) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        AppLogger::error(AppError::fromErrno(errno, QStringLiteral("unable to watch signals")),
                         "UnixSignalWatcher()", __LINE__);
        return;
    }
    writeEnd = fds[0];
    readEnd = fds[1];
    notifier = std::make_unique<QSocketNotifier>(readEnd, QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &UnixSignalWatcher::readPipe);
    // Installed last, so that the handler finds an open descriptor; after a failed socketpair() no
    // handler is installed.
    for (int number : watched) {
        struct sigaction action = {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
}

UnixSignalWatcher::~UnixSignalWatcher() {
    // Default actions come back before the descriptors close, so that no handler writes to a
    // closed one.
    for (int number : watched) {
        ::signal(number, SIG_DFL);
    }
    notifier.reset();
    if (writeEnd >= 0) {
        ::close(writeEnd);
        ::close(readEnd);
        writeEnd = readEnd = -1;
    }
}

void UnixSignalWatcher::readPipe() {
    unsigned char byte = 0;
    // Several signals may share one wake-up, so this reads until the non-blocking socket is empty.
    while (::read(readEnd, &byte, 1) == 1) {
        if (onceOnly) {
            ::signal(byte, SIG_DFL);
        }
        emit signalReceived(byte);
    }
}
