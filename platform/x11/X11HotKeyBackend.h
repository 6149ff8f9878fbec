#pragma once

#include "HotKeyBackend.h"

#include <QObject>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

class X11EventFilter;

// Global hot keys on X11: a passive key grab on every root window, once per combination of the
// lock modifiers (Caps Lock, Num Lock, Scroll Lock where it is a modifier), so that a hot key
// works whatever lock is on. A grab that the server refuses (another client holds the
// combination) is detected at once with checked requests. Auto-repeat never delivers a second
// press while the key is held: the server is asked to report a held key as repeated presses
// without releases (XKB's detectable auto-repeat, for this client), so that a press of a
// combination already down is a repeat and only its release ends it. A server that cannot do
// that sends a release and a press with one time stamp for every repeat; those are then told
// apart by looking at the event that follows, which holds only while the events are read as
// fast as they come.
class X11HotKeyBackend : public HotKeyBackend {
public:
    enum class AutoRepeat {
        askServer,     // detectable auto-repeat when the server offers it
        nextEventCheck // the server's default (a release and a press per repeat)
    };

    explicit X11HotKeyBackend(xcb_connection_t* connection,
                              AutoRepeat autoRepeat = AutoRepeat::askServer);
    ~X11HotKeyBackend() override;
    X11HotKeyBackend(const X11HotKeyBackend&) = delete;
    X11HotKeyBackend& operator=(const X11HotKeyBackend&) = delete;

    bool isAvailable() const override { return connection != nullptr; }
    QString unavailableReason() const override;
    std::optional<AppError> installEventHandler(EventHandler handler) override;
    void removeEventHandler() override;
    std::variant<Handle, AppError> registerHotKey(std::uint16_t keyCode, std::uint32_t modifierMask,
                                                  HotKeyID hotKeyID) override;
    void unregisterHotKey(Handle handle) override;

    // The X modifier mask of a hot-key modifier mask (shift, control, Mod1 for option, Mod4
    // for command).
    static std::uint16_t x11Modifiers(std::uint32_t modifierMask);
    // Every combination of the lock modifiers that a grab is repeated for (0 included).
    const std::vector<std::uint16_t>& lockVariants() const { return variants; }
    // True when the server reports a held key as presses only.
    bool detectsAutoRepeat() const { return detectableAutoRepeat; }

private:
    struct Grab {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
        HotKeyID hotKeyID;
        bool down = false;
        // Without detectable auto-repeat: the time stamp of the key's last release, and whether
        // the press's release has been delivered.
        std::optional<std::uint32_t> lastRelease;
        bool upDelivered = false;
    };
    struct PendingRelease {
        Handle handle = 0;
        std::uint32_t time = 0;
        std::uint64_t generation = 0;
    };

    void readLockModifiers();
    bool askForDetectableAutoRepeat();
    void ungrab(const Grab& grab);
    bool filter(xcb_generic_event_t* event);
    void keyPressed(std::uint8_t keycode, std::uint16_t state, std::uint32_t time);
    void keyReleased(std::uint8_t keycode, std::uint32_t time);
    void flushPendingRelease();
    void deliver(EventKind kind, const HotKeyID& hotKeyID, std::uint32_t time);
    void detach();

    xcb_connection_t* connection;
    std::vector<std::uint32_t> roots;
    std::vector<std::uint16_t> variants{0};
    std::uint16_t lockMask = 0;
    bool detectableAutoRepeat = false;
    EventHandler handler;
    std::unique_ptr<X11EventFilter> eventFilter;
    std::map<Handle, Grab> grabs;
    Handle nextHandle = 1;
    PendingRelease pending;
    std::uint64_t releaseGeneration = 0;
    QObject timerContext;
    std::uint64_t closingTicket = 0;
};
