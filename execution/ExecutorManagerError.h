#pragma once

#include "AppError.h"

// The errors that starting a script raises itself; each case's code is its position.
enum class ExecutorManagerError {
    inconsistency = 0, // never raised
    scriptIsEmpty = 1,
    internalError = 2, // no temporary file location, or no permission bits to read
};

// The error value of a case: domain "ExecutorManagerError", code = the case's position.
AppError makeError(ExecutorManagerError error);
