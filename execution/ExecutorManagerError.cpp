#include "ExecutorManagerError.h"

AppError makeError(ExecutorManagerError error) {
    AppError value;
    value.domain = QStringLiteral("ExecutorManagerError");
    value.code = static_cast<int>(error);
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
    }
    return value;
}
