#include "TarnwickBus.h"

#include "BuildConfig.h"
#include "DBusScriptInfo.h"

#include <QDBusMetaType>

namespace {

// error("NoSuchRun") gives "io.tarnwick.Tarnwick.Error.NoSuchRun".
QString error(const char* name) {
    return TarnwickBus::interfaceName() + QStringLiteral(".Error.") + QLatin1String(name);
}

} // namespace

QString TarnwickBus::serviceName() {
    return QString::fromUtf8(BuildConfig::bundleIdentifier);
}

QString TarnwickBus::objectPath() {
    // Object path elements allow only [A-Za-z0-9_]; a build may choose any identifier.
    QString path;
    // Empty elements are skipped because a path must not contain "//".
    for (const QString& element : serviceName().split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/');
        for (const QChar c : element) {
            // Compared by ASCII range, as a test for letters in general would let "é" through.
            // "org.my-app.Tool" becomes "/org/my_app/Tool".
            const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                                 (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                                 (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                                 c == QLatin1Char('_');
            path += allowed ? c : QLatin1Char('_');
        }
    }
    return path.isEmpty() ? QStringLiteral("/") : path;
}

QString TarnwickBus::interfaceName() {
    return QStringLiteral("io.tarnwick.Tarnwick");
}

QString TarnwickBus::noSuchScriptError() {
    return error("NoSuchScript");
}
QString TarnwickBus::ambiguousNameError() {
    return error("AmbiguousName");
}
QString TarnwickBus::emptyScriptError() {
    return error("EmptyScript");
}
QString TarnwickBus::launchFailedError() {
    return error("LaunchFailed");
}
QString TarnwickBus::noSuchRunError() {
    return error("NoSuchRun");
}
QString TarnwickBus::badParameterError() {
    return error("BadParameter");
}
QString TarnwickBus::notRunningError() {
    return error("NotRunning");
}

void TarnwickBus::registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusScriptInfo>();
        qDBusRegisterMetaType<DBusScriptInfoList>();
        qDBusRegisterMetaType<DBusDictionaryList>();
        qDBusRegisterMetaType<DBusStringMap>();
        return true;
    }();
    (void)registered;
}
