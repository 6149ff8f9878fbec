#pragma once

#include <glib.h>
#include <memory>

// Owners for the plain GLib allocations that the JavaScriptCore GLib API hands out.
struct JSCGFreeDeleter {
    void operator()(void* pointer) const { g_free(pointer); }
};
struct JSCGBytesDeleter {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

// A UTF-8 text allocated with g_malloc ("transfer full" gchar*).
using JSCOwnedChars = std::unique_ptr<char, JSCGFreeDeleter>;
// A GBytes reference ("transfer full").
using JSCOwnedBytes = std::unique_ptr<GBytes, JSCGBytesDeleter>;
