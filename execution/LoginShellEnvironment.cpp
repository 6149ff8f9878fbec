/*
 * Runs a shell as a login shell that prints its environment, and turns the NUL-separated output
 * into a map. read() spawns the shell with its two outputs on pipes, drains them, waits for the
 * exit without reaping, takes the pid back from the handle and only then reaps. One clock, started
 * after the spawn, bounds both the draining and the waiting. Each failure comes back as a sentence
 * in the result instead of variables.
 */
#include "LoginShellEnvironment.h"

#include "UniqueFd.h"

#include <QByteArrayList>
#include <QElapsedTimer>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Far beyond any real environment; a shell that prints without end is cut off.
constexpr qsizetype outputLimit = 16 * 1024 * 1024;
const char* const shellOwnVariables[] = {"PWD", "OLDPWD", "SHLVL", "_"};

QString failure(const QByteArray& shell, const QString& what) {
    return QStringLiteral("\u201C%1 -l\u201D %2").arg(QString::fromLocal8Bit(shell), what);
}

std::map<QByteArray, QByteArray> parse(const QByteArray& output) {
    std::map<QByteArray, QByteArray> variables;
    for (const QByteArray& entry : output.split('\0')) {
        // The first equals sign separates, so A=b=c gives A the value b=c. An entry without a name
        // or without the sign is skipped, as is the empty piece after the last NUL.
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0) {
            variables[entry.left(equals)] = entry.mid(equals + 1);
        }
    }
    // The shell's value goes even when this process has none of its own; the name is then absent
    // from the result.
    for (const char* name : shellOwnVariables) {
        variables.erase(name);
        if (const char* own = ::getenv(name)) {
            variables[name] = own;
        }
    }
    return variables;
}

// Reads both pipes until both are closed or the time is up; false at the limit.
bool drain(int out, int err, QByteArray& output, QByteArray& errors, const QElapsedTimer& clock,
           int timeLimitMs) {
    std::array<pollfd, 2> fds{pollfd{out, POLLIN, 0}, pollfd{err, POLLIN, 0}};
    int open = 2;
    std::array<char, 65536> buffer{};
    while (open > 0) {
        const qint64 left = timeLimitMs - clock.elapsed();
        if (left <= 0) {
            return false;
        }
        const int ready = ::poll(fds.data(), fds.size(), int(left));
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        for (pollfd& fd : fds) {
            if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            const ssize_t got = ::read(fd.fd, buffer.data(), buffer.size());
            if (got > 0) {
                QByteArray& into = fd.fd == out ? output : errors;
                // Beyond the limit the pipe is still emptied but the bytes are dropped, so the
                // shell does not block on a full pipe. The size is tested before appending, so the
                // buffer can pass the limit by up to 65535 bytes.
                if (into.size() < outputLimit) {
                    into.append(buffer.data(), got);
                }
            } else if (got == 0 || errno != EINTR) {
                // End of file or a read error finishes this pipe; poll skips a negative descriptor
                // while the other one is drained.
                fd.fd = -1;
                --open;
            }
        }
    }
    return true;
}

// Waits for the shell's end until the limit, leaving it to be reaped (so that its id stays
// its own until then); false when it did not end in time.
bool waitForEnd(pid_t pid, const QElapsedTimer& clock, int timeLimitMs) {
    while (true) {
        // With WNOHANG, waitid also returns 0 when the shell is still running; the zeroed si_pid
        // tells that case from a real end.
        siginfo_t info{};
        const int done = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (done == 0 && info.si_pid == pid) {
            return true;
        }
        if (done < 0 && errno != EINTR) {
            return true; // nothing to wait for: reaping tells
        }
        if (clock.elapsed() >= timeLimitMs) {
            return false;
        }
        ::usleep(5000); // only after the output closed: the shell is about to end
    }
}

} // namespace

void LoginShellEnvironment::Handle::cancel() {
    // The exchange gives the pid to one side only: either this call gets it and signals, or read()
    // took it first and this sees 0. The negative id addresses the process group, which the shell
    // leads because it was spawned in its own session.
    if (const pid_t shell = pid.exchange(0); shell > 0) {
        ::kill(-shell, SIGKILL);
    }
}

LoginShellEnvironment::Result LoginShellEnvironment::read(const QByteArray& shell, int timeLimitMs,
                                                          Handle* handle) {
    Result result;
    if (shell.isEmpty()) {
        result.failure = QStringLiteral("SHELL is not set, so there is no login shell to ask.");
        return result;
    }
    // The -1 marks an end that was never opened: when the second pipe2 fails, the cleanup closes
    // just the first pair.
    std::array<int, 2> out{-1, -1};
    std::array<int, 2> err{-1, -1};
    if (::pipe2(out.data(), O_CLOEXEC) != 0 || ::pipe2(err.data(), O_CLOEXEC) != 0) {
        result.failure = failure(shell, QStringLiteral("could not be started: %1.")
                                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
        for (int fd : {out[0], out[1], err[0], err[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        return result;
    }
    UniqueFd outRead(out[0]);
    UniqueFd outWrite(out[1]);
    UniqueFd errRead(err[0]);
    UniqueFd errWrite(err[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The pipe ends themselves are close-on-exec, so the shell keeps only these duplicates.
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errWrite.get(), STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A spawned process inherits blocked and ignored signals; the empty mask and the default
    // actions keep this program's choices from reaching the shell.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A session of its own: no terminal to read from, and one group to kill at the limit.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    QByteArray path = shell;
    QByteArray login("-l");
    QByteArray command("-c");
    QByteArray program("env -0");
    char* arguments[] = {path.data(), login.data(), command.data(), program.data(), nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, hence strerror(spawned)
    // below. It does not search PATH for the shell.
    const int spawned =
        ::posix_spawn(&pid, path.constData(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While this process held the write ends, the pipes would never report their end and drain()
    // would run until the limit.
    outWrite.reset();
    errWrite.reset();
    if (spawned != 0) {
        result.failure = failure(shell, QStringLiteral("could not be started: %1.")
                                            .arg(QString::fromLocal8Bit(std::strerror(spawned))));
        return result;
    }

    if (handle) {
        handle->pid = pid;
    }
    QElapsedTimer clock;
    clock.start();
    QByteArray output;
    QByteArray errors;
    const bool drained = drain(outRead.get(), errRead.get(), output, errors, clock, timeLimitMs);
    // Draining comes first because a shell with more output than a pipe holds would block in its
    // write and never exit.
    const bool ended = drained && waitForEnd(pid, clock, timeLimitMs);
    // Not reaped yet, so the group's id cannot have been taken by another: no cancel can reach
    // a stranger once it is cleared.
    const bool cancelled = handle && handle->pid.exchange(0) == 0;
    if (!ended) {
        ::kill(-pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Tested before the other outcomes: a cancelled shell was killed, and would otherwise be
    // reported as ended by a signal.
    if (cancelled) {
        result.failure = failure(shell, QStringLiteral("was ended before it finished."));
        return result;
    }
    if (!ended) {
        result.failure = failure(
            shell, QStringLiteral("did not finish within %1 s.").arg(double(timeLimitMs) / 1000.0));
        return result;
    }
    // Only the last line of standard error goes into the message; trimming first keeps a final
    // newline from making that line empty.
    const QString said = QString::fromLocal8Bit(errors).trimmed().section(QLatin1Char('\n'), -1);
    const QString tail = said.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + said;
    if (WIFSIGNALED(status)) {
        result.failure =
            failure(shell, QStringLiteral("was ended by signal %1").arg(WTERMSIG(status)) + tail);
        return result;
    }
    if (WEXITSTATUS(status) != 0) {
        result.failure =
            failure(shell, QStringLiteral("ended with status %1").arg(WEXITSTATUS(status)) + tail);
        return result;
    }
    std::map<QByteArray, QByteArray> variables = parse(output);
    // parse() adds this process's own PWD and the like even to empty output, so a filled map does
    // not prove that the shell printed anything; the NUL does.
    if (!output.contains('\0') || variables.empty()) {
        result.failure = failure(shell, QStringLiteral("printed no environment") + tail);
        return result;
    }
    result.variables = std::move(variables);
    return result;
}
