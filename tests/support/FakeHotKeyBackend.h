/*
 * Keeps hot-key registrations in an ordered map and passes events by direct calls to one installed
 * handler. Registering a combination gives a handle, and a simulated press or release looks the
 * combination up and hands the handler the ID stored with it. Registrations and the handler are
 * independent: either can be set first, but a simulated key reaches the handler only when both are
 * present.
 */
#pragma once

#include "HotKeyBackend.h"

#include <map>
#include <set>
#include <utility>

// A hot-key facility in memory: it records registrations and lets a test deliver events.
class FakeHotKeyBackend : public HotKeyBackend {
public:
    struct Registration {
        std::uint16_t keyCode;
        std::uint32_t modifierMask;
        HotKeyID hotKeyID;
    };

    bool available = true;
    bool failInstall = false;
    // Combinations (key code, mask) that "another application" holds.
    std::set<std::pair<std::uint16_t, std::uint32_t>> taken;
    std::map<Handle, Registration> registrations;
    EventHandler handler;
    int installCount = 0;
    // Counts refused attempts too, like installCount.
    int registerCalls = 0;

    bool isAvailable() const override { return available; }
    QString unavailableReason() const override { return QStringLiteral("no test display"); }
    std::optional<AppError> installEventHandler(EventHandler function) override {
        // A failed install leaves the earlier handler in place, while a successful one replaces
        // it.
        ++installCount;
        if (failInstall || !available) {
            return AppError{QStringLiteral("cannot install"), QString(), -1,
                            QStringLiteral("Fake")};
        }
        handler = std::move(function);
        return std::nullopt;
    }
    void removeEventHandler() override { handler = nullptr; }
    std::variant<Handle, AppError> registerHotKey(std::uint16_t keyCode, std::uint32_t mask,
                                                  HotKeyID id) override {
        ++registerCalls;
        if (!available || taken.count({keyCode, mask})) {
            return AppError{QStringLiteral("taken"), QString(), 10, QStringLiteral("Fake")};
        }
        // A combination can be held once, whatever its ID. Registering (0, 256) on a new object
        // returns 1; a second try gets error 10, and after unregistering 1 the same combination
        // returns 2, as handles are not reused.
        for (const auto& [handle, r] : registrations) {
            if (r.keyCode == keyCode && r.modifierMask == mask) {
                return AppError{QStringLiteral("taken"), QString(), 10, QStringLiteral("Fake")};
            }
        }
        const Handle handle = next++;
        registrations.emplace(handle, Registration{keyCode, mask, id});
        return handle;
    }
    void unregisterHotKey(Handle handle) override { registrations.erase(handle); }

    // The registration of a combination, if any.
    const Registration* find(std::uint16_t keyCode, std::uint32_t mask) const {
        for (const auto& [handle, r] : registrations) {
            if (r.keyCode == keyCode && r.modifierMask == mask) {
                return &r;
            }
        }
        return nullptr;
    }
    // Presses and releases a combination as the system would: answers false when nothing is
    // registered for it (nothing is delivered then).
    bool press(std::uint16_t keyCode, std::uint32_t mask) {
        return send(keyCode, mask, EventKind::hotKeyPressed);
    }
    bool release(std::uint16_t keyCode, std::uint32_t mask) {
        return send(keyCode, mask, EventKind::hotKeyReleased);
    }
    // Bypasses the registrations, so a test can send an event with an ID that was not registered.
    int deliver(const Event& event) { return handler ? handler(&event) : eventNotHandledErr; }

private:
    bool send(std::uint16_t keyCode, std::uint32_t mask, EventKind kind) {
        const auto* r = find(keyCode, mask);
        if (!r || !handler) {
            return false;
        }
        // The ID is copied into the event first, so the handler may unregister this very
        // combination while it runs; r is not read afterwards.
        const Event event{kind, r->hotKeyID, 0};
        handler(&event);
        return true;
    }
    Handle next = 1;
};
