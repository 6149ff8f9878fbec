// libFuzzer target: "IDs.plist" of the built-in scripts, read the way the store reads it (XML or
// binary property lists). A file either gives the table or leaves an error record.
#include "AppConfig.h"
#include "CapturingLogger.h"
#include "FuzzSupport.h"
#include "ScriptsManager.h"

#include <QCoreApplication>
#include <QDir>
#include <cstddef>
#include <cstdint>

using fuzzsupport::require;

namespace {

QCoreApplication* application = nullptr;
QString idsPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const QString folder = fuzzsupport::privateFolder();
    application = new QCoreApplication(*argc, *argv);
    AppConfig::setResourcesDirectoryOverride(folder + QStringLiteral("/resources"));
    const auto builtIns = AppConfig::builtInScriptsURL();
    require(builtIns.has_value());
    require(QDir().mkpath(*builtIns));
    idsPath = *builtIns + QStringLiteral("/IDs.plist");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScopedLogCapture capture(LogLevel::all);
    fuzzsupport::writeInput(idsPath, data, size);
    ScriptsManager store;
    const auto ids = store.loadBuiltInIDs();
    require(ids.has_value() == capture->errors().isEmpty());
    return 0;
}
