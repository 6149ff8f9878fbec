/*
 * Finds the xcb connection and root windows of the running Qt application, and keeps a table of
 * callbacks to run as it shuts down. One Qt post routine serves the whole table; a ticket lets an
 * owner withdraw its callback beforehand.
 */
#include "X11Session.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <map>
#include <xcb/xcb.h>

namespace {

struct Hooks {
    std::map<std::uint64_t, std::function<void()>> hooks;
    // Tickets start at 1, so holders can use 0 for "no hook".
    std::uint64_t next = 1;
    bool postRoutineAdded = false;
};

Hooks& hooks() {
    // Never destroyed: back-ends held by process-wide singletons cancel their hooks during
    // static destruction, in no particular order.
    static Hooks* value = new Hooks;
    return *value;
}

void runClosingHooks() {
    auto& h = hooks();
    h.postRoutineAdded = false;
    // The table is emptied before the calls, so a hook that adds or cancels hooks cannot disturb
    // this loop. Hooks run in ticket order, oldest first.
    auto pending = std::move(h.hooks);
    h.hooks.clear();
    for (auto& [ticket, detach] : pending) {
        detach();
    }
}

} // namespace

xcb_connection_t* X11Session::connection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

std::vector<std::uint32_t> X11Session::rootWindows(xcb_connection_t* connection) {
    std::vector<std::uint32_t> roots;
    if (!connection) {
        return roots;
    }
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it)) {
        roots.push_back(it.data->root);
    }
    return roots;
}

std::uint64_t X11Session::addClosingHook(std::function<void()> detach) {
    auto& h = hooks();
    if (!h.postRoutineAdded && QCoreApplication::instance()) {
        // Post routines run first in the application's destructor, before the platform
        // integration closes the connection.
        qAddPostRoutine(runClosingHooks);
        h.postRoutineAdded = true;
    }
    const std::uint64_t ticket = h.next++;
    h.hooks.emplace(ticket, std::move(detach));
    return ticket;
}

void X11Session::cancelClosingHook(std::uint64_t ticket) {
    // Erasing an unknown ticket does nothing, so cancelling after the hooks have run is harmless.
    hooks().hooks.erase(ticket);
}
