#pragma once

#include "DBusScriptInfo.h"

#include <QString>

// Standard output and standard error of the command line, in UTF-8, unbuffered.
class Console {
public:
    Console() = delete;

    static void out(const QString& text);
    // "tarnwick: " + message + a line break, on standard error.
    static void error(const QString& message);

    // One line of `tarnwick list`: id, name, category and "built-in" or "user", separated by
    // tabs; tabs, line breaks and backslashes inside a field are written as \t, \n, \r and \\.
    static QString listLine(const DBusScriptInfo& info);
};
