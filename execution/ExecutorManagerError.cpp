/*
 * Turns each executor error case into an AppError value and recognises such a value again. Both
 * directions rely on the same domain text and on the case's number, so these must change together.
 */
#include "ExecutorManagerError.h"

bool isError(const AppError& error, ExecutorManagerError kind) {
    // The code alone is not enough, as an error of another domain may have the same number.
    return error.domain == QLatin1String("ExecutorManagerError") &&
           error.code == static_cast<int>(kind);
}

AppError makeError(ExecutorManagerError error) {
    AppError value;
    value.domain = QStringLiteral("ExecutorManagerError");
    value.code = static_cast<int>(error);
    // There is no default branch: a case added to the enum needs its own text here, or its
    // description stays as AppError initialises it.
    switch (error) {
    case ExecutorManagerError::inconsistency:
        value.description = QStringLiteral("The script executor is in an inconsistent state.");
        break;
    case ExecutorManagerError::scriptIsEmpty:
        value.description = QStringLiteral("The script is empty.");
        break;
    case ExecutorManagerError::internalError:
        value.description = QStringLiteral("The script couldn't be prepared for running.");
        value.failureReason = QStringLiteral("No temporary file could be obtained for it.");
        break;
    case ExecutorManagerError::startIgnored:
        value.description = QStringLiteral("The script is still running; this start was ignored.");
        break;
    case ExecutorManagerError::badContext:
        value.description = QStringLiteral("The script couldn't be started as its options say.");
        break;
    case ExecutorManagerError::badParameter:
        value.description = QStringLiteral("The script's parameters were not given as it "
                                           "declares them.");
        break;
    }
    return value;
}
