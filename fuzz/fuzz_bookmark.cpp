// libFuzzer target: resolving a stored bookmark blob. A blob either resolves to a path or fails
// with an error that says why.
#include "Bookmark.h"
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <cstddef>
#include <cstdint>

using fuzzsupport::require;

namespace {

QByteArray realBookmark;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A path with a zero character makes Qt warn on every call ("Broken filename"); the log of a
    // run would be nothing else.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QString folder = fuzzsupport::privateFolder();
    QFile file(folder + QStringLiteral("/linked.sh"));
    require(file.open(QIODevice::WriteOnly));
    file.write("echo linked\n");
    file.close();
    const auto created = Bookmark::create(file.fileName());
    require(created.has_value());
    realBookmark = *created;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    AppError error;
    const auto resolution = Bookmark::resolve(input, &error);
    if (!resolution) {
        require(!error.description.isEmpty());
    } else {
        require(!resolution->path.isEmpty());
    }
    // A good blob with the input spliced over its tail: the reader meets every field cut short
    // or changed.
    QByteArray spliced = realBookmark;
    const qsizetype at = size == 0 ? spliced.size() : data[0] % (spliced.size() + 1);
    spliced = spliced.left(at) + input.mid(1);
    AppError splicedError;
    const auto splicedResolution = Bookmark::resolve(spliced, &splicedError);
    require(splicedResolution.has_value() || !splicedError.description.isEmpty());
    return 0;
}
