#pragma once

#include "DBusScriptInfo.h"

#include <QString>

// Standard output and standard error of the command line, in UTF-8, unbuffered.
class Console {
public:
    Console() = delete;

    static void out(const QString& text);
    // Writes all the bytes, waiting as long as the reader takes; a closed reader ends the
    // process by SIGPIPE, as it ends any writer in a shell's pipeline.
    static void write(int fd, const QByteArray& bytes);
    // Gives a pipe on standard output (`| cat`) a larger buffer, so that a talkative run
    // makes both of its ends wait less often; never makes it smaller, and a refusal (a
    // per-user limit) only costs speed.
    static void enlargeOutputPipe();
    // `fd` when it is open, else a descriptor of /dev/null (a caller started with it closed).
    static int openOutput(int fd);
    // "tarnwick: " + message + a line break, on standard error.
    static void error(const QString& message);

    // One line of `tarnwick list`: id, name, category and "built-in" or "user", separated by
    // tabs; tabs, line breaks and backslashes inside a field are written as \t, \n, \r and \\.
    static QString listLine(const DBusScriptInfo& info);
    // A field of a line of tab-separated fields: a backslash, tab, newline or carriage return
    // in it written as \\, \t, \n, \r.
    static QString escapedField(const QString& field);
};
