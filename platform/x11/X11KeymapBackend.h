#pragma once

#include "KeymapBackend.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <memory>
#include <xcb/xcb.h>

class X11EventFilter;
class XkbLayoutData;
struct xkb_context;

// The X server's current keymap and layout (group), through xkbcommon-x11. XKB events (a new
// keyboard, a new map, a change of the locked group) make it read the keymap again after a
// short pause; a reading that differs from the last one posts one layout-change notification.
class X11KeymapBackend : public KeymapBackend {
public:
    explicit X11KeymapBackend(xcb_connection_t* connection);
    ~X11KeymapBackend() override;
    X11KeymapBackend(const X11KeymapBackend&) = delete;
    X11KeymapBackend& operator=(const X11KeymapBackend&) = delete;

    // False when the server has no usable XKB extension.
    bool isValid() const { return valid; }
    std::shared_ptr<const KeyLayoutData> currentLayoutData() override;

    // Reads the server's keymap now; answers true when it differs from the last reading.
    bool refresh();

private:
    bool filter(xcb_generic_event_t* event);
    void detach();

    xcb_connection_t* connection;
    xkb_context* context = nullptr;
    std::int32_t deviceId = -1;
    std::uint8_t firstEvent = 0;
    bool valid = false;
    std::shared_ptr<const XkbLayoutData> current;
    QByteArray fingerprint;
    std::unique_ptr<X11EventFilter> eventFilter;
    QTimer settle;
    std::uint64_t closingTicket = 0;
};
