#pragma once

#include <QString>

// `tarnwick history` and `tarnwick log`: they read the history folder directly (with or without a
// running instance) after completing what an earlier end of the program left open.
class HistoryCommands {
public:
    HistoryCommands() = delete;

    // The runs, newest first, of one script (id or name) or of all; `limit` > 0: that many.
    static int list(const QString& script, int limit, bool json);
    // Removes the runs of one script, or all of them when `script` is empty.
    static int clear(const QString& script);
    // A run's output (by run id, or the last run of a script): standard output to standard
    // output and standard error to standard error, in their order, unless one is chosen (then it
    // goes to standard output). Answers the run's exit status.
    static int log(const QString& runIdOrScript, bool onlyStdout, bool onlyStderr);
};
