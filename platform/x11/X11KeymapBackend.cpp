/*
 * Holds a snapshot of the X server's keymap and active layout for the core keyboard, and replaces
 * it when XKB events hint at a change. The constructor sets up XKB, selects events and takes a
 * first reading before it installs the event filter and the closing hook. The filter reads nothing
 * itself: it restarts a timer, whose timeout calls refresh(), and a notification goes out only if
 * that finds a difference. After detach() no more readings are made, but the last snapshot stays
 * available until destruction.
 */
#include "X11KeymapBackend.h"

#include "AppLogger.h"
#include "NotificationCenter.h"
#include "X11EventFilter.h"
#include "X11Session.h"
#include "XkbLayoutData.h"

#include <cstdlib>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>
// xcb/xkb.h names a field `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace {

// setxkbmap and desktop switchers send a burst of XKB events per change: they are read as one.
constexpr int settleMilliseconds = 30;

// The leading fields that XKB events have in common. They all arrive under one event code, so the
// subtype and device must be read here before casting to a specific event struct.
struct AnyXkbEvent {
    std::uint8_t response_type;
    std::uint8_t xkbType;
    std::uint16_t sequence;
    xcb_timestamp_t time;
    std::uint8_t deviceID;
};

} // namespace

X11KeymapBackend::X11KeymapBackend(xcb_connection_t* x11) : connection(x11) {
    if (!connection) {
        return;
    }
    std::uint16_t major = 0, minor = 0;
    std::uint8_t firstError = 0;
    // The server assigns the extension's event code at run time; firstEvent keeps it for filter()
    // to compare with.
    if (!xkb_x11_setup_xkb_extension(
            connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &firstEvent, &firstError)) {
        AppLogger::error(QStringLiteral("the X server has no usable XKB extension"));
        return;
    }
    deviceId = xkb_x11_get_core_keyboard_device_id(connection);
    context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // Returning here leaves valid false, which makes refresh() and filter() do nothing; a context
    // that was created is still released by the destructor.
    if (deviceId < 0 || !context) {
        return;
    }
    valid = true;

    // Only sets the bits named in the affect masks, so the selection that Qt made stays.
    const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                 XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                   XCB_XKB_MAP_PART_MODIFIER_MAP |
                                   XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                   XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_KEY_BEHAVIORS |
                                   XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = XCB_XKB_STATE_PART_GROUP_LOCK | XCB_XKB_STATE_PART_GROUP_STATE;
    details.stateDetails = XCB_XKB_STATE_PART_GROUP_LOCK | XCB_XKB_STATE_PART_GROUP_STATE;
    xcb_xkb_select_events_aux(connection, static_cast<xcb_xkb_device_spec_t>(deviceId), events, 0,
                              0, mapParts, mapParts, &details);
    xcb_flush(connection);

    // This reading comes before the timer is connected and its result is ignored, so the initial
    // layout posts no notification.
    refresh();

    settle.setSingleShot(true);
    settle.setInterval(settleMilliseconds);
    QObject::connect(&settle, &QTimer::timeout, [this] {
        if (refresh()) {
            NotificationCenter::distributedCenter().post(
                QString::fromLatin1(selectedLayoutChangedNotification));
        }
    });
    eventFilter = std::make_unique<X11EventFilter>(
        [this](xcb_generic_event_t* event) { return filter(event); });
    // The hook captures this, so the destructor must cancel it if it has not run. Once it runs the
    // ticket is spent, hence the reset to 0.
    closingTicket = X11Session::addClosingHook([this] {
        closingTicket = 0;
        detach();
    });
}

X11KeymapBackend::~X11KeymapBackend() {
    if (closingTicket) {
        X11Session::cancelClosingHook(closingTicket);
    }
    detach();
    // Drops only this object's share: callers that still hold a snapshot keep it alive.
    current.reset();
    if (context) {
        xkb_context_unref(context);
    }
}

void X11KeymapBackend::detach() {
    settle.stop();
    eventFilter.reset();
    connection = nullptr;
}

bool X11KeymapBackend::refresh() {
    if (!valid || !connection) {
        return false;
    }
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(context, connection, deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // A failed reading keeps the previous snapshot and counts as no change.
    if (!keymap) {
        return false;
    }
    std::uint32_t layout = 0;
    if (xkb_state* state = xkb_x11_state_new_from_device(keymap, connection, deviceId)) {
        layout = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
        xkb_state_unref(state);
    }
    // The layout index goes in front of the keymap text, so switching from group 0 to group 1 of
    // an unchanged map turns "0\n..." into "1\n..." and counts as a change.
    QByteArray reading = QByteArray::number(layout) + '\n';
    if (char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1)) {
        reading += text;
        std::free(text);
    }
    const bool changed = !current || reading != fingerprint;
    if (changed) {
        fingerprint = reading;
        current = std::make_shared<XkbLayoutData>(keymap, layout);
    }
    xkb_keymap_unref(keymap);
    return changed;
}

bool X11KeymapBackend::filter(xcb_generic_event_t* event) {
    // The top bit marks events sent by another client; masking it lets code 213 match a firstEvent
    // of 85.
    if (!valid || (event->response_type & 0x7F) != firstEvent) {
        return false;
    }
    const auto* xkbEvent = reinterpret_cast<const AnyXkbEvent*>(event);
    if (xkbEvent->deviceID != deviceId) {
        return false;
    }
    switch (xkbEvent->xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
        // Starting a running timer restarts it: events at 0, 10 and 25 ms lead to one reading at
        // about 55 ms.
        settle.start();
        break;
    case XCB_XKB_STATE_NOTIFY: {
        const auto* stateEvent = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        // Qt's selection on the same connection can also deliver state events for plain modifier
        // changes; without this test, those would cause needless readings.
        if (stateEvent->changed &
            (XCB_XKB_STATE_PART_GROUP_LOCK | XCB_XKB_STATE_PART_GROUP_STATE)) {
            settle.start();
        }
        break;
    }
    default:
        break;
    }
    // Qt keeps its own keymap up to date from the same events.
    return false;
}

std::shared_ptr<const KeyLayoutData> X11KeymapBackend::currentLayoutData() {
    // Null until a reading has succeeded. A later refresh() swaps the pointer and leaves the
    // object already handed out as it was.
    return current;
}
