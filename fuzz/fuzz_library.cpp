// libFuzzer target: the library file as the store loads it at start-up. A file that loads must
// give records that write themselves out and read back to the same fields.
#include "AppConfig.h"
#include "CapturingLogger.h"
#include "FuzzSupport.h"
#include "ScriptsManager.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

using fuzzsupport::require;

namespace {

QCoreApplication* application = nullptr;
QString libraryPath;

void requireSameRecord(Script& original, Script& reread) {
    require(reread.id() == original.id());
    require(reread.name() == original.name());
    require(reread.category() == original.category());
    require(reread.internalContent() == original.internalContent());
    require(reread.keepLog() == original.keepLog());
    require(reread.language() == original.language());
    require(reread.bookmark() == original.bookmark());
    require(!reread.builtIn());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const QString folder = fuzzsupport::privateFolder();
    application = new QCoreApplication(*argc, *argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    const auto directory = AppConfig::applicationSupportDirectoryURL();
    require(directory.has_value() && directory->startsWith(folder));
    libraryPath = *directory + QStringLiteral("/Tarnwick.json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScopedLogCapture capture(LogLevel::all);
    fuzzsupport::writeInput(libraryPath, data, size);
    ScriptsManager store;
    store.loadScripts(false);
    const ScriptList loaded = store.scripts.value();
    if (loaded.isEmpty()) {
        // Nothing loaded: either the file held an empty array, or one error record says why.
        require(capture->errors().size() <= 1);
        return 0;
    }
    require(capture->errors().isEmpty());
    for (const ScriptPtr& script : loaded) {
        if (script->isLinked()) {
            // Writing a linked record reads its file, which the input names: not followed here.
            continue;
        }
        const QByteArray written = script->encode();
        const auto document =
            nlohmann::json::parse(written.constData(), written.constData() + written.size());
        QString reason;
        const ScriptPtr reread = Script::decode(document, &reason);
        require(reread != nullptr);
        requireSameRecord(*script, *reread);
        require(reread->encode() == written);
    }
    return 0;
}
