#include "AppError.h"

#include <cstring>

AppError AppError::fromErrno(int errnoValue, const QString& what) {
    AppError e;
    e.description = what;
    e.failureReason = QString::fromLocal8Bit(std::strerror(errnoValue));
    e.code = errnoValue;
    e.domain = QStringLiteral("NSPOSIXErrorDomain");
    return e;
}
