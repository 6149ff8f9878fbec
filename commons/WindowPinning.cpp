/*
 * Owns the single back-end; installing another destroys the previous one, so don't keep pointers
 * from installed() across that.
 */
#include "WindowPinning.h"

namespace {

std::unique_ptr<WindowPinning>& current() {
    static std::unique_ptr<WindowPinning> pinning;
    return pinning;
}

} // namespace

WindowPinning* WindowPinning::installed() {
    return current().get();
}

void WindowPinning::install(std::unique_ptr<WindowPinning> pinning) {
    current() = std::move(pinning);
}
