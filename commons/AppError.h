#pragma once

#include <QString>

// An error value as the failure rules pass it around: a description and an optional reason.
struct AppError {
    QString description;
    QString failureReason; // empty when the error has none
    int code = 0;
    QString domain; // who raised it, for example "ExecutorManagerError" or "NSPOSIXErrorDomain"

    static AppError fromErrno(int errnoValue, const QString& what);
};
