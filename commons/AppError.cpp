#include "AppError.h"

#include <cstring>

AppError AppError::fromErrno(int errnoValue, const QString& what) {
    AppError e;
    e.description = what;
    char buffer[256];
    // The GNU strerror_r answers a pointer that may or may not be the buffer; it is thread-safe.
    e.failureReason = QString::fromLocal8Bit(::strerror_r(errnoValue, buffer, sizeof buffer));
    e.code = errnoValue;
    e.domain = QStringLiteral("NSPOSIXErrorDomain");
    return e;
}
