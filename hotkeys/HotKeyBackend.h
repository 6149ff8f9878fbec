#pragma once

#include "AppError.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

// The system's global hot-key facility as the hot-key service needs it: one event handler for
// presses and releases, and registrations of a virtual key code with a hot-key modifier mask
// (cmdKey 0x100, shiftKey 0x200, optionKey 0x800, controlKey 0x1000) under a (signature,
// number) id. Events are delivered on the main thread.
class HotKeyBackend {
public:
    struct HotKeyID {
        std::uint32_t signature = 0;
        std::uint32_t id = 0;
        bool operator==(const HotKeyID&) const = default;
    };

    enum class EventKind : std::uint32_t { hotKeyPressed = 5, hotKeyReleased = 6 };

    struct Event {
        EventKind kind = EventKind::hotKeyPressed;
        // Absent when the event carries no hot-key id (the handler then answers the error).
        std::optional<HotKeyID> hotKeyID;
        // The system's time stamp of the key event in milliseconds (X server time), 0 if unknown.
        std::uint32_t time = 0;
    };

    // Status codes a handler answers.
    static constexpr int noErr = 0;
    static constexpr int eventParameterNotFoundErr = -9870;
    static constexpr int eventNotHandledErr = -9874;
    // The facility is missing in this session (no X11 display, Wayland without a portal).
    static constexpr int unavailableErr = -9999;

    // What a desktop that binds the shortcuts itself (the desktop portal) made of a
    // registration at its last answer.
    enum class DesktopAnswer {
        none,            // no answer about it: not asked, still binding, or keys taken as given
        refused,         // the desktop refused the last bind of the shortcuts
        notListed,       // the desktop does not list the shortcut
        awaitingTrigger, // listed, but the desktop gave it no key yet
        assigned,        // listed with a key
    };
    struct DesktopShortcut {
        DesktopAnswer answer = DesktopAnswer::none;
        // With `assigned`: the desktop's text for the key (may be empty).
        QString triggerDescription;
    };

    // Takes the delivered event (null: none) and answers a status.
    using EventHandler = std::function<int(const Event* event)>;
    // An opaque registration handle; 0 is never a valid one.
    using Handle = std::uint64_t;

    virtual ~HotKeyBackend() = default;

    // False when global hot keys cannot work in this session; `unavailableReason` says why.
    virtual bool isAvailable() const = 0;
    virtual QString unavailableReason() const = 0;

    // Installs the one event handler (replacing a previous one); answers an error on failure.
    virtual std::optional<AppError> installEventHandler(EventHandler handler) = 0;
    virtual void removeEventHandler() = 0;

    // Registers a hot key; answers its handle, or the system's refusal (for example a
    // combination that another application holds).
    virtual std::variant<Handle, AppError>
    registerHotKey(std::uint16_t keyCode, std::uint32_t modifierMask, HotKeyID hotKeyID) = 0;
    virtual void unregisterHotKey(Handle handle) = 0;

    // What the desktop made of the registration with this id; `none` where the system takes
    // the keys as registered.
    virtual DesktopShortcut desktopShortcut(HotKeyID hotKeyID) const {
        (void)hotKeyID;
        return {};
    }
};
