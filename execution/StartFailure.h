#pragma once

#include "AppError.h"

#include <QString>

// Why a script could not start, in the user's terms: the launch's error alone ("Exec format
// error", "No such file or directory") does not say that the script lacks an interpreter line
// or that the program it names is missing.
class StartFailure {
public:
    // One or two plain sentences for a start of a script with this text that failed so.
    static QString explanation(const QString& content, const AppError& error);

    // The program an interpreter line names ("#!/usr/bin/env python3" names /usr/bin/env);
    // empty without an interpreter line.
    static QString interpreterOf(const QString& content);
};
