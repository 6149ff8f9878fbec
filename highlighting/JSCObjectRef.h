#pragma once

#include <glib-object.h>
#include <utility>

// Owns one reference to a GObject of the JavaScriptCore GLib API (JSCContext, JSCValue, ...).
// Copying takes another reference; destruction or reset() drops it.
template <typename T> class JSCObjectRef {
public:
    JSCObjectRef() = default;

    // Takes over a reference the caller already holds (a "transfer full" result).
    static JSCObjectRef adopt(T* object) { return JSCObjectRef(object); }
    // Adds a reference of its own ("transfer none" results).
    static JSCObjectRef retain(T* object) {
        if (object) {
            g_object_ref(object);
        }
        return JSCObjectRef(object);
    }

    JSCObjectRef(const JSCObjectRef& other) : object(other.object) {
        if (object) {
            g_object_ref(object);
        }
    }
    JSCObjectRef(JSCObjectRef&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    JSCObjectRef& operator=(JSCObjectRef other) noexcept {
        std::swap(object, other.object);
        return *this;
    }
    ~JSCObjectRef() { reset(); }

    void reset() {
        if (T* old = std::exchange(object, nullptr)) {
            g_object_unref(old);
        }
    }

    T* get() const { return object; }
    explicit operator bool() const { return object != nullptr; }

private:
    explicit JSCObjectRef(T* object) : object(object) {}
    T* object = nullptr;
};
