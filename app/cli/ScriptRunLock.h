#pragma once

#include "ScriptOptions.h"
#include "UniqueFd.h"

#include <QString>
#include <sys/types.h>

// That a timer's run of a script goes on, seen across processes: an exclusive lock (flock) on a
// file per script in the runtime folder, held by the `tarnwick run` that lives as long as the
// run. A timer's start follows the script's policy against it, with or without a running
// Tarnwick: "allow" takes nothing, "ignore" gives up while it is held, "queue" waits for it,
// "stop" interrupts its holder (SIGINT, which stops that run as Ctrl-C does) and waits.
class ScriptRunLock {
public:
    enum class Outcome { acquired, ignored, unavailable };

    explicit ScriptRunLock(const QString& scriptId);

    // Blocks for "queue" and "stop" until the running one has ended.
    Outcome acquireFor(ScriptOptions::Policy policy);
    // The process that holds it (0: none known).
    pid_t holder() const;
    QString path() const { return file; }
    // Gives the lock up at once (the run is over).
    void release() { fd.reset(); }

private:
    bool open();
    void recordHolder();

    QString file;
    UniqueFd fd;
};
