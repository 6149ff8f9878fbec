/*
 * Answers each install or register request with the same error, built afresh from the reason given
 * at construction, so callers take their ordinary failure path; removing and unregistering do
 * nothing.
 */
#include "UnavailableHotKeyBackend.h"

UnavailableHotKeyBackend::UnavailableHotKeyBackend(QString why) : reason(std::move(why)) {}

AppError UnavailableHotKeyBackend::error() const {
    AppError error;
    error.description = QStringLiteral("Global hot keys are unavailable");
    error.failureReason = reason;
    error.code = unavailableErr;
    error.domain = QStringLiteral("HotKeyBackend");
    return error;
}

std::optional<AppError> UnavailableHotKeyBackend::installEventHandler(EventHandler) {
    return error();
}

std::variant<HotKeyBackend::Handle, AppError>
UnavailableHotKeyBackend::registerHotKey(std::uint16_t, std::uint32_t, HotKeyID) {
    return error();
}
