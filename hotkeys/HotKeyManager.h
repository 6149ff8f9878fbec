#pragma once

#include "HotKeyBackend.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The thin layer over the system's global hot-key facility. Process-wide state, no instances;
// main thread only. Registers hot keys by key text (looked up in KeyboardLayout::shared()) for
// a caller's identifier and calls the caller's handler on press (`down`) and release (`up`).
class HotKeyManager {
public:
    enum class State { up, down };
    using Handler = std::function<void(const QString& identifier, State state)>;

    struct HotKeyData {
        std::uint32_t hotKeyId = 0;
        QString identifier;
        HotKeyBackend::Handle eventRef = 0; // 0 while suspended
        QString key;
        std::uint64_t modifiers = 0;
        Handler handler;
        // The key code it was registered with (kept across layout changes and suspensions).
        std::uint16_t keyCode = 0;
        // Equality compares the identifier only.
        bool operator==(const HotKeyData& other) const { return identifier == other.identifier; }
    };

    HotKeyManager() = delete;

    // "keep": 0x6B656570.
    static std::uint32_t signature();
    // The first four bytes of the UTF-8 text, first byte most significant; 0 unless 4 bytes.
    static std::uint32_t fourCharCode(const QString& text);

    // Installs the event handler for hot-key presses and releases. On failure it logs "unable
    // to install event key handler" (with the reason when the session has no hot-key facility).
    static void installHandler();
    // Removes the handler, unregisters every hot key and empties the list.
    static void uninstallAll();

    // Answers true when the hot key is registered (steps and messages in the implementation).
    static bool registerHotKey(const QString& identifier, const QString& key,
                               std::uint64_t modifiers, Handler handler);
    // Unregisters every entry with this identifier; an unknown identifier is ignored silently.
    static void unregisterHotKey(const QString& identifier);

    static const std::vector<HotKeyData>& registeredHotKeys();
    static bool isRegistered(const QString& identifier);
    static bool isHandlerInstalled();
    // The number the next registration that reaches the system will get.
    static std::uint32_t nextHotKeyNumber();

    // False in a session without a global hot-key facility (bindings are then kept but inert).
    static bool isAvailable();

    // Suspends every registered hot key (released at the system, so that the combination
    // reaches a focused window, for example the hot-key recorder field) until `resumeAll()`.
    // Nested calls count; events arriving meanwhile are dropped. Registrations made while
    // suspended are live at once. A hot key that cannot be taken back at resumption (another
    // application took it meanwhile) is logged "unable to register hot key" and dropped from
    // the list.
    static void suspendAll();
    static void resumeAll();
    static bool isSuspended();

    // The time stamp (milliseconds, the system's clock) of the event being delivered; valid
    // inside a handler call.
    static std::uint32_t currentEventTime();

    // The installed handler's body: answers eventNotHandledErr (or the error of an event
    // without a hot-key id).
    static int handleEvent(const HotKeyBackend::Event* event);

    // The back-end, installed by the application (tests put a fake in); until one is, a back-end
    // that has no facility. Replacing it first uninstalls everything; the hot-key number
    // carries on.
    static void setBackend(std::shared_ptr<HotKeyBackend> backend);
    static HotKeyBackend& backend();
};
