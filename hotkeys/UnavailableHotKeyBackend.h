#pragma once

#include "HotKeyBackend.h"

// The back-end of a session without a global hot-key facility: nothing can be installed or
// registered, and the reason says why (for one clear error record).
class UnavailableHotKeyBackend : public HotKeyBackend {
public:
    explicit UnavailableHotKeyBackend(QString reason);

    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return reason; }
    std::optional<AppError> installEventHandler(EventHandler handler) override;
    void removeEventHandler() override {}
    std::variant<Handle, AppError> registerHotKey(std::uint16_t keyCode, std::uint32_t modifierMask,
                                                  HotKeyID hotKeyID) override;
    void unregisterHotKey(Handle) override {}

private:
    AppError error() const;
    QString reason;
};
