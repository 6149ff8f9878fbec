#include "RunProcessWatch.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

RunProcessWatch::RunProcessWatch(std::function<pid_t()> find, QObject* parent)
    : QObject(parent), lookUp(std::move(find)) {
    poll.setInterval(500);
    connect(&poll, &QTimer::timeout, this, [this] {
        if (learn()) {
            poll.stop();
        }
    });
}

RunProcessWatch::~RunProcessWatch() = default;

bool RunProcessWatch::learn() {
    if (pid > 0) {
        return true;
    }
    const pid_t found = lookUp ? lookUp() : 0;
    if (found <= 0) {
        return false;
    }
    pid = found;
    // Opened while the instance, its parent, still waits for it: the number names that process.
#ifdef SYS_pidfd_open
    pidFd.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif
    return true;
}

void RunProcessWatch::follow() {
    if (!learn()) {
        poll.start();
    }
}

bool RunProcessWatch::alive() const {
    return pid > 0 && ::kill(pid, 0) == 0;
}

bool RunProcessWatch::outlivesInstance() {
    poll.stop();
    if (!alive()) {
        return false;
    }
    if (pidFd) {
        exitNotifier = std::make_unique<QSocketNotifier>(pidFd.get(), QSocketNotifier::Read);
        connect(exitNotifier.get(), &QSocketNotifier::activated, this, [this] {
            exitNotifier->setEnabled(false);
            emit ended();
        });
        return true;
    }
    // No pidfd: looked at a few times a second.
    disconnect(&poll, nullptr, this, nullptr);
    connect(&poll, &QTimer::timeout, this, [this] {
        if (!alive()) {
            poll.stop();
            emit ended();
        }
    });
    poll.start(200);
    return true;
}

void RunProcessWatch::signal(int signalNumber) const {
    if (pid > 0 && ::kill(-pid, signalNumber) != 0) {
        ::kill(pid, signalNumber);
    }
}
