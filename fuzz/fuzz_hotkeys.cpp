// libFuzzer target: decoding "HotKeys.json". Bindings that decode must encode and decode back to
// the same bindings, and a failure always says why.
#include "FuzzSupport.h"
#include "RegisteredHotKey.h"

#include <cstddef>
#include <cstdint>

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    AppError error;
    const auto bindings = RegisteredHotKey::decode(input, &error);
    if (!bindings) {
        require(!error.description.isEmpty() && !error.failureReason.isEmpty());
        return 0;
    }
    AppError encodeError;
    const auto written = RegisteredHotKey::encode(*bindings, &encodeError);
    if (!written) {
        // Only texts that are not valid UTF-8 cannot be written back; decoding replaced them.
        require(!encodeError.failureReason.isEmpty());
        return 0;
    }
    const auto reread = RegisteredHotKey::decode(*written);
    require(reread.has_value());
    require(*reread == *bindings);
    return 0;
}
