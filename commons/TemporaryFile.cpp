#include "TemporaryFile.h"

#include "AppLogger.h"
#include "BuildConfig.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <cerrno>
#include <cstdlib>

namespace {

// $XDG_RUNTIME_DIR is private to the user and normally allows executing files; the
// temporary folder may be mounted noexec. A relative value is ignored, as the XDG rules say.
QString baseFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        return runtime;
    }
    return QDir::tempPath();
}

} // namespace

std::optional<QString> tempraryFile() {
    const QString base = baseFolder();
    QByteArray templ = QFile::encodeName(base);
    if (!templ.endsWith('/')) {
        templ += '/';
    }
    templ += QByteArray(BuildConfig::bundleIdentifier) + ".XXXXXX";
    // mkdtemp creates the folder with mode 0700 whatever the umask.
    if (::mkdtemp(templ.data()) == nullptr) {
        const AppError error = AppError::fromErrno(
            errno, QStringLiteral("A temporary folder couldn't be created in \"%1\".").arg(base));
        AppLogger::error(error, "tempraryFile()", __LINE__);
        return std::nullopt;
    }
    return QFile::decodeName(templ) + QLatin1Char('/') +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
