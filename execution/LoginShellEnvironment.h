#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <map>
#include <optional>
#include <sys/types.h>

// The environment a login shell sets up (its profile files read), as `SHELL -l -c 'env -0'`
// prints it, so that scripts started from the tray see the PATH and variables a terminal has.
class LoginShellEnvironment {
public:
    LoginShellEnvironment() = delete;

    static constexpr int defaultTimeLimitMs = 5000;

    struct Result {
        // None on failure.
        std::optional<std::map<QByteArray, QByteArray>> variables;
        // A sentence when it failed: the shell, and what went wrong.
        QString failure;
    };

    // Where a read in progress shows its shell, so that another thread can end it early (the
    // application quitting must not leave a hanging login shell behind).
    struct Handle {
        std::atomic<pid_t> pid{0};
        // Kills the shell's whole session, if one is being read.
        void cancel();
    };

    // Blocks up to `timeLimitMs`: never call it on the GUI thread. The shell runs in a session
    // of its own with no input; at the limit its whole group is killed. Variables that only
    // describe the shell itself (PWD, OLDPWD, SHLVL, _) keep this program's values.
    static Result read(const QByteArray& shell, int timeLimitMs = defaultTimeLimitMs,
                       Handle* handle = nullptr);
};
