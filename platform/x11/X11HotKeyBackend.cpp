/*
 * Grabs key combinations on the X root windows and reports their presses and releases to one
 * handler. The constructor works out the lock-modifier variants that registerHotKey() and ungrab()
 * must both use. Events come through the filter made by installEventHandler() and go to
 * keyPressed() or keyReleased(), which keep the state of each entry in `grabs`. Without detectable
 * auto-repeat, a release waits in `pending` until it is known not to be part of a repeat. detach()
 * gives everything up, on destruction or when the connection closes.
 */
#include "X11HotKeyBackend.h"

#include "AppLogger.h"
#include "ModifierFlags.h"
#include "VirtualKeyCodes.h"
#include "X11EventFilter.h"
#include "X11Session.h"

#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <xcb/xcb.h>
// xcb/xkb.h names a field `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace {

constexpr std::uint32_t numLockKeysym = 0xFF7F;
constexpr std::uint32_t scrollLockKeysym = 0xFF14;
constexpr std::uint8_t badAccess = 10;
constexpr std::uint8_t badValue = 2;

// XCB allocates replies with malloc and leaves them to the caller, so they must be released with
// free, not delete.
template <typename T> struct FreeDeleter {
    void operator()(T* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter<T>>;

AppError grabError(std::uint8_t code) {
    AppError error;
    error.code = code;
    error.domain = QStringLiteral("X11");
    if (code == badAccess) {
        error.description = QStringLiteral("The key combination is in use");
        error.failureReason = QStringLiteral("another application holds it (BadAccess)");
    } else if (code == badValue) {
        error.description = QStringLiteral("The key cannot be grabbed");
        error.failureReason = QStringLiteral("the X server refused the key code (BadValue)");
    } else {
        error.description = QStringLiteral("The key cannot be grabbed");
        error.failureReason = QStringLiteral("X error %1").arg(code);
    }
    return error;
}

} // namespace

X11HotKeyBackend::X11HotKeyBackend(xcb_connection_t* x11, AutoRepeat autoRepeat) : connection(x11) {
    // Without a connection the object stays inert: installing a handler or registering a key
    // returns an error.
    if (!connection) {
        return;
    }
    roots = X11Session::rootWindows(connection);
    readLockModifiers();
    detectableAutoRepeat = autoRepeat == AutoRepeat::askServer && askForDetectableAutoRepeat();
    AppLogger::debug(detectableAutoRepeat
                         ? QStringLiteral("hot keys: the X server reports a held key as repeated "
                                          "presses (detectable auto-repeat)")
                         : QStringLiteral("hot keys: no detectable auto-repeat; a repeat is told "
                                          "from a new press by the event that follows"));
    closingTicket = X11Session::addClosingHook([this] {
        // The hook has been used up, so the destructor must not cancel it. detach() sends requests
        // and therefore needs the connection still open.
        closingTicket = 0;
        detach();
    });
}

X11HotKeyBackend::~X11HotKeyBackend() {
    if (closingTicket) {
        X11Session::cancelClosingHook(closingTicket);
    }
    detach();
}

// The filter goes first, so that no event meets a half-cleared state. A second call sends nothing,
// because the connection is null by then.
void X11HotKeyBackend::detach() {
    eventFilter.reset();
    if (connection) {
        for (const auto& [handle, grab] : grabs) {
            ungrab(grab);
        }
        xcb_flush(connection);
    }
    grabs.clear();
    pending = {};
    connection = nullptr;
}

QString X11HotKeyBackend::unavailableReason() const {
    return QStringLiteral("the X connection is closed");
}

std::uint16_t X11HotKeyBackend::x11Modifiers(std::uint32_t modifierMask) {
    std::uint16_t modifiers = 0;
    if (modifierMask & ModifierFlags::shiftKey) {
        modifiers |= XCB_MOD_MASK_SHIFT;
    }
    if (modifierMask & ModifierFlags::controlKey) {
        modifiers |= XCB_MOD_MASK_CONTROL;
    }
    if (modifierMask & ModifierFlags::optionKey) {
        modifiers |= XCB_MOD_MASK_1;
    }
    if (modifierMask & ModifierFlags::cmdKey) {
        modifiers |= XCB_MOD_MASK_4;
    }
    return modifiers;
}

// Fills `variants` and `lockMask`. A grab matches one exact modifier state, so without a variant
// for each lock combination a hot key would stop working while Caps Lock or Num Lock is on.
void X11HotKeyBackend::readLockModifiers() {
    // Num Lock and Scroll Lock are whatever modifiers their keys are mapped to.
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const std::uint8_t first = setup->min_keycode;
    const std::uint8_t count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> keyboard(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, first, count), nullptr));
    Reply<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    std::uint16_t numLock = 0, scrollLock = 0;
    // If either reply is missing, Caps Lock alone is treated as a lock.
    if (keyboard && modifiers) {
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(keyboard.get());
        const int perKey = keyboard->keysyms_per_keycode;
        const int keysymCount = xcb_get_keyboard_mapping_keysyms_length(keyboard.get());
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int perModifier = modifiers->keycodes_per_modifier;
        // The mapping has eight rows of `perModifier` key codes, and the row number is the
        // modifier's bit: Num Lock in row 4 gives 1 << 4 = 0x10, which is Mod2.
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = codes[modifier * perModifier + i];
                // Unused slots hold 0, which would give a negative index below.
                if (code < first) {
                    continue;
                }
                for (int level = 0; level < perKey; ++level) {
                    // The keysyms lie flat, `perKey` for each key code from `first` on: with first
                    // 8 and 7 per key, code 77 starts at (77 - 8) * 7 = 483.
                    const int index = (code - first) * perKey + level;
                    if (index >= keysymCount) {
                        break;
                    }
                    if (keysyms[index] == numLockKeysym) {
                        numLock |= std::uint16_t(1u << modifier);
                    } else if (keysyms[index] == scrollLockKeysym) {
                        scrollLock |= std::uint16_t(1u << modifier);
                    }
                }
            }
        }
    }
    std::set<std::uint16_t> locks{XCB_MOD_MASK_LOCK};
    const std::uint16_t used =
        XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    for (const std::uint16_t mask : {numLock, scrollLock}) {
        // A lock that shares a modifier with the hot keys is not ignored; otherwise that modifier
        // would be stripped from every press and its hot keys would never match.
        if (mask != 0 && (mask & used) == 0) {
            locks.insert(mask);
        }
    }
    lockMask = 0;
    for (const auto mask : locks) {
        lockMask |= mask;
    }
    // Every subset of the lock masks.
    std::set<std::uint16_t> combinations{0};
    // Each mask doubles the set: Caps Lock 0x02 and Num Lock 0x10 lead from {0} to {0, 0x02} and
    // then {0, 0x02, 0x10, 0x12}. New values are gathered in `more`, so the set does not change
    // while it is walked.
    for (const auto mask : locks) {
        std::set<std::uint16_t> more;
        for (const auto combination : combinations) {
            more.insert(combination | mask);
        }
        combinations.insert(more.begin(), more.end());
    }
    variants.assign(combinations.begin(), combinations.end());
}

bool X11HotKeyBackend::askForDetectableAutoRepeat() {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!extension || !extension->present) {
        return false;
    }
    // The server refuses other XKB requests from a client that has not sent this one first.
    Reply<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr));
    if (!use || !use->supported) {
        return false;
    }
    // The flag is per client: it changes only what this connection is sent.
    const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    Reply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
        nullptr));
    // The answer is checked as well as the support, since keyReleased() takes each release as
    // final when this returns true.
    return flags && (flags->supported & flag) && (flags->value & flag);
}

// A later call replaces the handler and keeps the filter already installed.
std::optional<AppError> X11HotKeyBackend::installEventHandler(EventHandler function) {
    if (!connection) {
        AppError error;
        error.description = QStringLiteral("No X connection");
        error.failureReason = unavailableReason();
        error.domain = QStringLiteral("X11");
        return error;
    }
    handler = std::move(function);
    if (!eventFilter) {
        eventFilter = std::make_unique<X11EventFilter>(
            [this](xcb_generic_event_t* event) { return filter(event); });
    }
    return std::nullopt;
}

// The grabs stay on the server, so the keys remain taken from other applications; only the
// reporting ends and a waiting release is dropped.
void X11HotKeyBackend::removeEventHandler() {
    handler = nullptr;
    eventFilter.reset();
    pending = {};
}

// Takes the combination on each root with each lock variant, and either all of these grabs hold or
// none does.
std::variant<HotKeyBackend::Handle, AppError>
X11HotKeyBackend::registerHotKey(std::uint16_t keyCode, std::uint32_t modifierMask,
                                 HotKeyID hotKeyID) {
    if (!connection) {
        return grabError(0);
    }
    const auto x11Code = VirtualKeyCodes::x11KeyCode(keyCode);
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // The range check also makes the narrowing to eight bits below lossless.
    if (!x11Code || *x11Code < setup->min_keycode || *x11Code > setup->max_keycode) {
        AppError error;
        error.description = QStringLiteral("The key cannot be grabbed");
        error.failureReason = QStringLiteral("key code %1 has no X11 key").arg(keyCode);
        error.domain = QStringLiteral("X11");
        return error;
    }
    Grab grab;
    grab.keycode = static_cast<std::uint8_t>(*x11Code);
    grab.modifiers = x11Modifiers(modifierMask);
    grab.hotKeyID = hotKeyID;
    // The server would quietly let this client grab a combination twice; the first
    // registration keeps it, as with any other owner.
    for (const auto& [handle, other] : grabs) {
        if (other.keycode == grab.keycode && other.modifiers == grab.modifiers) {
            return grabError(badAccess);
        }
    }
    struct Request {
        xcb_window_t root;
        std::uint16_t modifiers;
        xcb_void_cookie_t cookie;
    };
    // All requests go out before the first answer is awaited; checking each at once would cost a
    // round trip per grab. One root and four variants make four requests.
    std::vector<Request> requests;
    for (const auto root : roots) {
        for (const auto variant : variants) {
            const std::uint16_t modifiers = grab.modifiers | variant;
            // Asynchronous modes keep keyboard and pointer events flowing while the grab is
            // active.
            requests.push_back({root, modifiers,
                                xcb_grab_key_checked(connection, 1, root, modifiers, grab.keycode,
                                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
        }
    }
    std::optional<std::uint8_t> failure;
    // These point into `requests`, which must not grow from here on.
    std::vector<const Request*> taken;
    for (const auto& request : requests) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, request.cookie)) {
            // The first error is the one reported, but the loop goes on, to free later errors and
            // to learn which grabs succeeded.
            if (!failure) {
                failure = error->error_code;
            }
            std::free(error);
        } else {
            taken.push_back(&request);
        }
    }
    // A partial success is undone; otherwise the hot key would work or not depending on the lock
    // keys.
    if (failure) {
        for (const auto* request : taken) {
            xcb_ungrab_key(connection, grab.keycode, request->root, request->modifiers);
        }
        xcb_flush(connection);
        return grabError(*failure);
    }
    const Handle handle = nextHandle++;
    grabs.emplace(handle, grab);
    return handle;
}

// Releases what registerHotKey() took, so `roots` and `variants` must not have changed since. The
// callers flush the connection.
void X11HotKeyBackend::ungrab(const Grab& grab) {
    for (const auto root : roots) {
        for (const auto variant : variants) {
            xcb_ungrab_key(connection, grab.keycode, root, grab.modifiers | variant);
        }
    }
}

// An unknown handle is ignored. A key unregistered while held, or while its release waits, gets no
// release event.
void X11HotKeyBackend::unregisterHotKey(Handle handle) {
    const auto found = grabs.find(handle);
    if (found == grabs.end()) {
        return;
    }
    if (connection) {
        ungrab(found->second);
        xcb_flush(connection);
    }
    if (pending.handle == handle) {
        pending = {};
    }
    grabs.erase(found);
}

bool X11HotKeyBackend::filter(xcb_generic_event_t* event) {
    // The top bit marks events made by SendEvent and is not part of the type.
    const std::uint8_t type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return false;
    }
    // Press and release events have the same layout, so one cast serves both.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // The grabs report the keys of our own focused window to that window (owner events), so
    // the release of a hot key that went down may come there instead of to the root.
    const bool atRoot = std::find(roots.begin(), roots.end(), key->event) != roots.end();
    if (!atRoot && type == XCB_KEY_PRESS) {
        return false;
    }
    if (type == XCB_KEY_PRESS) {
        keyPressed(key->detail, key->state, key->time);
    } else {
        keyReleased(key->detail, key->time);
    }
    // The event is only observed; Qt still gets it.
    return false;
}

void X11HotKeyBackend::keyPressed(std::uint8_t keycode, std::uint16_t state, std::uint32_t time) {
    // Only the core modifiers count (the state also carries the group and button bits), and
    // lock modifiers never do.
    const std::uint16_t modifiers = state & 0xFF & ~lockMask;
    // Ctrl (0x04) pressed with Caps Lock and Num Lock on arrives as 0x16; without a lock mask of
    // 0x12 it is 0x04 again and matches the grab.
    const auto matching = std::find_if(grabs.begin(), grabs.end(), [&](const auto& entry) {
        return entry.second.keycode == keycode && entry.second.modifiers == modifiers;
    });
    if (matching == grabs.end()) {
        return;
    }
    const Handle handle = matching->first;
    Grab& grab = matching->second;
    if (!detectableAutoRepeat && grab.lastRelease && *grab.lastRelease == time) {
        // Auto-repeat without detectable auto-repeat: a release and a press with the same time
        // stamp; the key is still down. The release is dropped while it waits; when it has
        // gone out already (the press was read late, on a busy machine), the press is still
        // no new one and the key's next release is not delivered again.
        if (pending.handle == handle) {
            pending = {};
        }
        grab.down = true;
        return;
    }
    // An earlier release has to reach the handler before this press. The handler may erase the
    // entry, so `grab` and `matching` must not be used afterwards and the handle is looked up
    // again.
    flushPendingRelease(); // may unregister hot keys
    const auto found = grabs.find(handle);
    if (found == grabs.end() || found->second.down) {
        // A press of a combination that is down is a repeat (detectable auto-repeat sends
        // presses only while the key is held).
        return;
    }
    // The state is updated before the handler runs, because the handler may unregister this very
    // key.
    found->second.down = true;
    found->second.upDelivered = false;
    deliver(EventKind::hotKeyPressed, found->second.hotKeyID, time);
}

// Without detectable auto-repeat, a key pressed at 100 and held may send a release and a press
// both stamped 600. The release is put in `pending`, the press cancels it, and only the release at
// 900, with no press to match it, is delivered.
void X11HotKeyBackend::keyReleased(std::uint8_t keycode, std::uint32_t time) {
    // Matched by key alone: the modifiers may have been let go first.
    const auto matching = std::find_if(grabs.begin(), grabs.end(), [&](const auto& entry) {
        return entry.second.keycode == keycode && entry.second.down;
    });
    if (matching == grabs.end()) {
        return;
    }
    const Handle handle = matching->first;
    matching->second.down = false;
    matching->second.lastRelease = time;
    if (detectableAutoRepeat) {
        // A held key sends no release until it is let go: this one ends the press.
        deliver(EventKind::hotKeyReleased, matching->second.hotKeyID, time);
        return;
    }
    // The release of this press went out before its repeat was read, so the handler has already
    // been told.
    if (matching->second.upDelivered) {
        return;
    }
    // There is one waiting slot, so another key's release goes out first. The handler may change
    // `grabs`, which is why only the copied handle and time are used from here on.
    flushPendingRelease();
    pending = {handle, time, ++releaseGeneration};
    const std::uint64_t generation = pending.generation;
    // Delivered once the events read with it are handled, so that an auto-repeat press with the
    // same time stamp can cancel it.
    QTimer::singleShot(0, &timerContext, [this, generation] {
        // The waiting release may have been cancelled, or replaced by a newer one, before the
        // timer fires; the generation tells them apart.
        if (pending.handle != 0 && pending.generation == generation) {
            flushPendingRelease();
        }
    });
}

void X11HotKeyBackend::flushPendingRelease() {
    if (pending.handle == 0) {
        return;
    }
    const PendingRelease release = pending;
    // Emptied before delivery, so that a handler which leads back here does not send the same
    // release twice.
    pending = {};
    const auto found = grabs.find(release.handle);
    // The hot key may be gone by now; its release is then dropped.
    if (found != grabs.end()) {
        found->second.upDelivered = true;
        deliver(EventKind::hotKeyReleased, found->second.hotKeyID, release.time);
    }
}

void X11HotKeyBackend::deliver(EventKind kind, const HotKeyID& hotKeyID, std::uint32_t time) {
    if (!handler) {
        return;
    }
    // A copy: the handler may install another handler or unregister this hot key.
    const EventHandler call = handler;
    const Event event{kind, hotKeyID, time};
    // The event lives on this stack frame, so the pointer is valid only during the call.
    call(&event);
}
