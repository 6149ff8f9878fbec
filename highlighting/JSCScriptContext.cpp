/*
 * Runs scripts in one JavaScriptCore context and carries values between C++ and JavaScript. The
 * constructor installs the exception handler before any script can run, so exceptions from later
 * calls reach the owner's callback as text. Results come back wrapped in JSCScriptValue, which
 * takes over the reference the library returns.
 */
#include "JSCScriptContext.h"

#include "JSCGLibPtr.h"

#include <memory>

namespace {

// A pushed handler replaces the library's default one, so the exception does not stay pending on
// the context. An empty std::function is skipped, since calling it would throw
// std::bad_function_call through C code.
void handleException(JSCContext*, JSCException* exception, gpointer userData) {
    const auto& handler = *static_cast<JSCScriptContext::ExceptionHandler*>(userData);
    JSCOwnedChars text(jsc_exception_to_string(exception));
    if (handler) {
        handler(text ? QString::fromUtf8(text.get()) : QString());
    }
}

void deleteHandler(gpointer userData) {
    delete static_cast<JSCScriptContext::ExceptionHandler*>(userData);
}

} // namespace

JSCScriptContext::JSCScriptContext(ExceptionHandler handler)
    : context(JSCObjectRef<JSCContext>::adopt(jsc_context_new())) {
    // The context owns the handler from here on and deletes it when it is finalized.
    auto owned = std::make_unique<ExceptionHandler>(std::move(handler));
    jsc_context_push_exception_handler(context.get(), handleException, owned.release(),
                                       deleteHandler);
}

JSCScriptValue JSCScriptContext::evaluate(std::string_view script, const char* sourceName) const {
    return JSCScriptValue::adopt(jsc_context_evaluate_with_source_uri(
        context.get(), script.data(), gssize(script.size()), sourceName, 1));
}

JSCScriptValue JSCScriptContext::global(const char* name) const {
    return JSCScriptValue::adopt(jsc_context_get_value(context.get(), name));
}

void JSCScriptContext::setGlobal(const char* name, const JSCScriptValue& value) const {
    // An absent value leaves the global as it was.
    if (value.isPresent()) {
        jsc_context_set_value(context.get(), name, value.get());
    }
}

JSCScriptValue JSCScriptContext::string(const QString& text) const {
    // Built from bytes with their length, so that NUL characters in the text survive.
    const QByteArray utf8 = text.toUtf8();
    // GBytes borrows the buffer without copying it; utf8 is declared first and so outlives it.
    JSCOwnedBytes bytes(g_bytes_new_static(utf8.constData(), gsize(utf8.size())));
    return JSCScriptValue::adopt(jsc_value_new_string_from_bytes(context.get(), bytes.get()));
}

JSCScriptValue JSCScriptContext::boolean(bool flag) const {
    return JSCScriptValue::adopt(jsc_value_new_boolean(context.get(), flag ? TRUE : FALSE));
}
