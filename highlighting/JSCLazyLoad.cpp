// The JavaScriptCore functions the bridge calls, loaded with the library at the first call.
//
// Linked normally, the library (and what it pulls in) is mapped and relocated before main()
// runs, which costs the start-up of every process about as much as the rest of Qt does, although
// only the code editor's highlighting ever needs it. These definitions stand in for the library's
// own: each one opens the library on first use and forwards to the real function. When the
// library cannot be opened, one error record says so and every call answers an empty result, so
// the editor shows plain text.
#include "AppLogger.h"

#include <dlfcn.h>
#include <jsc/jsc.h>
#include <mutex>

namespace {

void* library() {
    static void* handle = nullptr;
    static std::once_flag opened;
    std::call_once(opened, [] {
        handle = ::dlopen("libjavascriptcoregtk-6.0.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = ::dlerror();
            AppLogger::error(
                QStringLiteral("JavaScriptCore cannot be loaded, highlighting is off: ") +
                QString::fromLocal8Bit(reason ? reason : "unknown reason"));
        }
    });
    return handle;
}

template <typename Function> Function* real(const char* name) {
    void* lib = library();
    return lib ? reinterpret_cast<Function*>(::dlsym(lib, name)) : nullptr;
}

} // namespace

// Every forwarder resolves its function once; a missing one answers the type's empty value.
#define TARNWICK_JSC_FORWARD(Result, name, Parameters, arguments)                                  \
    Result name Parameters {                                                                       \
        using Function = Result Parameters;                                                        \
        static Function* const function = real<Function>(#name);                                   \
        return function ? function arguments : static_cast<Result>(0);                             \
    }

TARNWICK_JSC_FORWARD(JSCContext*, jsc_context_new, (void), ())
TARNWICK_JSC_FORWARD(JSCValue*, jsc_context_evaluate_with_source_uri,
                     (JSCContext * context, const char* code, gssize length, const char* uri,
                      guint line),
                     (context, code, length, uri, line))
TARNWICK_JSC_FORWARD(JSCValue*, jsc_context_get_value, (JSCContext * context, const char* name),
                     (context, name))
TARNWICK_JSC_FORWARD(char*, jsc_exception_to_string, (JSCException * exception), (exception))
TARNWICK_JSC_FORWARD(GBytes*, jsc_value_to_string_as_bytes, (JSCValue * value), (value))
TARNWICK_JSC_FORWARD(double, jsc_value_to_double, (JSCValue * value), (value))
TARNWICK_JSC_FORWARD(JSCValue*, jsc_value_object_invoke_methodv,
                     (JSCValue * value, const char* name, guint count, JSCValue** parameters),
                     (value, name, count, parameters))
TARNWICK_JSC_FORWARD(JSCValue*, jsc_value_object_get_property_at_index,
                     (JSCValue * value, guint index), (value, index))
TARNWICK_JSC_FORWARD(JSCValue*, jsc_value_object_get_property, (JSCValue * value, const char* name),
                     (value, name))
TARNWICK_JSC_FORWARD(JSCValue*, jsc_value_new_string_from_bytes,
                     (JSCContext * context, GBytes* bytes), (context, bytes))
TARNWICK_JSC_FORWARD(JSCValue*, jsc_value_new_number, (JSCContext * context, double number),
                     (context, number))
TARNWICK_JSC_FORWARD(JSCValue*, jsc_value_new_boolean, (JSCContext * context, gboolean value),
                     (context, value))
TARNWICK_JSC_FORWARD(gboolean, jsc_value_is_undefined, (JSCValue * value), (value))
TARNWICK_JSC_FORWARD(gboolean, jsc_value_is_string, (JSCValue * value), (value))
TARNWICK_JSC_FORWARD(gboolean, jsc_value_is_number, (JSCValue * value), (value))
TARNWICK_JSC_FORWARD(gboolean, jsc_value_is_array, (JSCValue * value), (value))
TARNWICK_JSC_FORWARD(gboolean, jsc_value_is_typed_array, (JSCValue * value), (value))
TARNWICK_JSC_FORWARD(JSCTypedArrayType, jsc_value_typed_array_get_type, (JSCValue * value), (value))
TARNWICK_JSC_FORWARD(gsize, jsc_value_typed_array_get_length, (JSCValue * value), (value))
TARNWICK_JSC_FORWARD(gpointer, jsc_value_typed_array_get_data, (JSCValue * value, gsize* length),
                     (value, length))

void jsc_context_set_value(JSCContext* context, const char* name, JSCValue* value) {
    using Function = void(JSCContext*, const char*, JSCValue*);
    static Function* const function = real<Function>("jsc_context_set_value");
    if (function) {
        function(context, name, value);
    }
}

void jsc_context_push_exception_handler(JSCContext* context, JSCExceptionHandler handler,
                                        gpointer userData, GDestroyNotify destroyNotify) {
    using Function = void(JSCContext*, JSCExceptionHandler, gpointer, GDestroyNotify);
    static Function* const function = real<Function>("jsc_context_push_exception_handler");
    if (function) {
        function(context, handler, userData, destroyNotify);
    } else if (destroyNotify) {
        destroyNotify(userData); // nobody else will own it
    }
}
