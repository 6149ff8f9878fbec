#include "ChildProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// Frees the attributes and file actions of one spawn, whatever happens.
struct SpawnSettings {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSettings() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
};

} // namespace

ChildProcess::ChildProcess(QString program, QStringList arguments)
    : programPath(std::move(program)), argumentList(std::move(arguments)) {}

ChildProcess::~ChildProcess() {
    // The notifier goes before the descriptor it watches.
    delete exitNotifier;
    exitNotifier = nullptr;
    // A child that has exited meanwhile is reaped now; one that still runs is left running.
    if (isRunning()) {
        int status = 0;
        ::waitpid(pid, &status, WNOHANG);
    }
}

std::optional<AppError> ChildProcess::launch() {
    if (pid > 0) {
        return std::nullopt;
    }
    const QByteArray program = QFile::encodeName(programPath);
    std::vector<QByteArray> storage;
    storage.reserve(static_cast<size_t>(argumentList.size()));
    for (const QString& argument : argumentList) {
        storage.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.constData()));
    for (auto& argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    SpawnSettings settings;
    if (outputFd) {
        posix_spawn_file_actions_adddup2(&settings.actions, outputFd.get(), STDOUT_FILENO);
    }
    if (errorFd) {
        posix_spawn_file_actions_adddup2(&settings.actions, errorFd.get(), STDERR_FILENO);
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // No descriptor of this program (display, bus, files) reaches the script.
    posix_spawn_file_actions_addclosefrom_np(&settings.actions, STDERR_FILENO + 1);
#endif
    // A group of its own, so that an interrupt reaches the script's own children too; the
    // signals that stopping and pipelines rely on start with their default action even when
    // this program was started with them ignored.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGPIPE);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setpgroup(&settings.attributes, 0);
    posix_spawnattr_setsigdefault(&settings.attributes, &defaults);
    posix_spawnattr_setsigmask(&settings.attributes, &mask);
    posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                                       POSIX_SPAWN_SETSIGMASK);

    pid_t child = -1;
    const int err = ::posix_spawn(&child, program.constData(), &settings.actions,
                                  &settings.attributes, argv.data(), environ);
    outputFd.reset();
    errorFd.reset();
    if (err != 0) {
        return AppError::fromErrno(err, QStringLiteral("The file \"%1\" couldn't be executed.")
                                            .arg(QFileInfo(programPath).fileName()));
    }
    pid = child;
    watchForExit();
    return std::nullopt;
}

void ChildProcess::watchForExit() {
    pidFd.reset(openPidFd(pid));
    if (pidFd) {
        exitNotifier = new QSocketNotifier(pidFd.get(), QSocketNotifier::Read, this);
        connect(exitNotifier, &QSocketNotifier::activated, this, &ChildProcess::checkExited);
    } else {
        // Kernels before 5.3 have no process descriptors: look now and then instead.
        exitPoll = new QTimer(this);
        exitPoll->setInterval(20);
        connect(exitPoll, &QTimer::timeout, this, &ChildProcess::checkExited);
        exitPoll->start();
    }
}

void ChildProcess::checkExited() {
    if (!isRunning()) {
        return;
    }
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = ::waitpid(pid, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0) {
        return; // not yet
    }
    exited = true;
    if (reaped > 0 && WIFEXITED(status)) {
        exitCodeValue = WEXITSTATUS(status);
    } else if (reaped > 0 && WIFSIGNALED(status)) {
        signalValue = WTERMSIG(status);
    }
    // (reaped < 0: someone else collected it, so how it ended is unknown.)
    if (exitNotifier) {
        exitNotifier->setEnabled(false);
    }
    if (exitPoll) {
        exitPoll->stop();
    }
    pidFd.reset();
    emit finished();
}

void ChildProcess::interrupt() {
    signalGroup(SIGINT);
}

void ChildProcess::terminate() {
    signalGroup(SIGTERM);
}

void ChildProcess::kill() {
    signalGroup(SIGKILL);
}

void ChildProcess::signalGroup(int signal) {
    if (!isRunning()) {
        return;
    }
    if (::kill(-pid, signal) == 0) {
        // A member stopped by job control (reading a terminal from the background, SIGSTOP)
        // would keep the signal pending forever: let it go on so that it receives it.
        ::kill(-pid, SIGCONT);
    } else {
        ::kill(pid, signal); // it left its group
        ::kill(pid, SIGCONT);
    }
}

int ChildProcess::terminationStatus() const {
    if (exitCodeValue) {
        return *exitCodeValue;
    }
    if (signalValue) {
        return *signalValue;
    }
    return -1;
}
