/*
 * Keeps a window above others and on every workspace, or undoes both, through the window manager's
 * EWMH atoms. setPinned() asks the server whether the window is mapped, then either sends client
 * messages to the root window or edits the window's properties directly. Nothing is remembered
 * between calls: connection, atoms and window state are looked up each time, at the cost of
 * several round trips.
 */
#include "X11WindowPinning.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's answer. The 0 argument has the server create a name it does not know yet,
// so XCB_ATOM_NONE here means that the request failed, not that the name is new.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply) {
        return XCB_ATOM_NONE;
    }
    const xcb_atom_t value = reply->atom;
    std::free(reply);
    return value;
}

constexpr uint32_t allDesktops = 0xFFFFFFFF;

// The workspace shown now (0 when the window manager does not say).
uint32_t currentDesktop(xcb_connection_t* c, xcb_window_t root) {
    uint32_t value = 0;
    const xcb_atom_t current = atom(c, "_NET_CURRENT_DESKTOP");
    if (current == XCB_ATOM_NONE) {
        return value;
    }
    if (auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, current, XCB_ATOM_CARDINAL, 0, 1), nullptr)) {
        // A property that is not set still yields a reply, with format 0 and no data, so both must
        // be checked before the value is read.
        if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
            value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
        }
        std::free(reply);
    }
    return value;
}

} // namespace

std::unique_ptr<WindowPinning> X11WindowPinning::create() {
    return connection() ? std::make_unique<X11WindowPinning>() : nullptr;
}

void X11WindowPinning::setPinned(QWindow* window, bool on) {
    xcb_connection_t* c = connection();
    if (!c || !window) {
        return;
    }
    // winId() creates the native window if there is none yet, so a window can be pinned before it
    // is first shown.
    const auto w = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t above = atom(c, "_NET_WM_STATE_ABOVE");
    const xcb_atom_t sticky = atom(c, "_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    // The desktop atom is not required here: without it only the workspace step is skipped.
    if (state == XCB_ATOM_NONE || above == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE) {
        return;
    }

    bool mapped = false;
    if (auto* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr)) {
        // A window that is mapped under an unmapped parent is "unviewable", which counts as mapped
        // here. If the query fails, the window is treated as unmapped.
        mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
        std::free(attributes);
    }
    xcb_window_t root = XCB_WINDOW_NONE;
    if (auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr)) {
        // Taken from the window itself, so that the messages go to the root of the screen it is
        // on.
        root = geometry->root;
        std::free(geometry);
    }

    if (mapped && root != XCB_WINDOW_NONE) {
        // The window manager owns the state of a mapped window: ask it.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = state;
        event.data.data32[0] = on ? 1 : 0; // _NET_WM_STATE_ADD / _NET_WM_STATE_REMOVE
        event.data.data32[1] = above;
        // One message can carry two states, so above and sticky are changed by a single request.
        event.data.data32[2] = sticky;
        event.data.data32[3] = 1; // the request comes from an application
        // The window manager selects these substructure events on the root window, which is how a
        // message sent there reaches it.
        xcb_send_event(c, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        // Window managers that keep "sticky" for a scrolling viewport only (Openbox, for one)
        // show a window on every workspace when its desktop is "all".
        if (desktop != XCB_ATOM_NONE) {
            xcb_client_message_event_t move{};
            move.response_type = XCB_CLIENT_MESSAGE;
            move.format = 32;
            move.window = w;
            move.type = desktop;
            // Unpinning has to name a real workspace: with workspace 2 showing, the message
            // carries 2 and the window stays in view, while pinning sends 0xFFFFFFFF.
            move.data.data32[0] = on ? allDesktops : currentDesktop(c, root);
            move.data.data32[1] = 1;
            xcb_send_event(c, 0, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&move));
        }
    } else {
        // Not mapped: the property is the request; keep the states that others put there.
        std::vector<xcb_atom_t> atoms;
        if (auto* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 1024), nullptr)) {
            if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
                const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
                // The length is in bytes and an atom takes four, so 12 bytes are 3 atoms.
                const int count = xcb_get_property_value_length(reply) / 4;
                atoms.assign(values, values + count);
            }
            std::free(reply);
        }
        // Both are removed even when pinning, so repeated calls add no duplicates: a list of above
        // and one foreign state becomes the foreign state, above, sticky when pinned, and the
        // foreign state alone when unpinned.
        std::erase(atoms, above);
        std::erase(atoms, sticky);
        if (on) {
            atoms.push_back(above);
            atoms.push_back(sticky);
        }
        // Replaces the whole list, which is why the foreign states had to be read first.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
        if (desktop != XCB_ATOM_NONE) {
            if (on) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, desktop, XCB_ATOM_CARDINAL, 32, 1,
                                    &allDesktops);
            } else {
                // Without a request the window manager places it on the current workspace.
                xcb_delete_property(c, w, desktop);
            }
        }
    }
    // xcb buffers requests, and nothing after the last ones waits for a reply that would push them
    // out.
    xcb_flush(c);
}
