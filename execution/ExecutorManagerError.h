#pragma once

#include "AppError.h"

// The errors that starting a script raises itself; each case's code is its position.
enum class ExecutorManagerError {
    inconsistency = 0, // never raised
    scriptIsEmpty = 1,
    internalError = 2, // no temporary file location, or no permission bits to read
    startIgnored = 3,  // a run of the script still goes on and its options say to ignore starts
    badContext = 4,    // the working folder is missing or an environment line is bad
    badParameter = 5,  // a value for an undeclared parameter, a required one missing (the reason)
};

// The error value of a case: domain "ExecutorManagerError", code = the case's position.
AppError makeError(ExecutorManagerError error);
// Whether `error` is that case.
bool isError(const AppError& error, ExecutorManagerError kind);
