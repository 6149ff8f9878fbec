#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct xcb_connection_t;

// The Qt application's X connection, and a hook that runs before the application closes it
// (objects that outlive the application, such as process-wide singletons, detach there).
class X11Session {
public:
    X11Session() = delete;

    // Null unless a QGuiApplication runs on the xcb platform.
    static xcb_connection_t* connection();
    // The root windows of every screen of the connection.
    static std::vector<std::uint32_t> rootWindows(xcb_connection_t* connection);

    // Calls `detach` once, while the connection and the event dispatcher still exist, when the
    // application goes away. Answers a ticket for `cancelClosingHook`.
    static std::uint64_t addClosingHook(std::function<void()> detach);
    static void cancelClosingHook(std::uint64_t ticket);
};
