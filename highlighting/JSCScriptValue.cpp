/*
 * Wraps JavaScriptCore's C calls so that a missing value passes through quietly as an absent
 * result. Objects returned by method calls and property reads go through `adopt`, which ties their
 * reference to the wrapper's lifetime. The conversions copy text and numbers out into Qt and
 * standard types, and answer nothing when the value has the wrong kind.
 */
#include "JSCScriptValue.h"

#include "JSCGLibPtr.h"

JSCScriptValue JSCScriptValue::adopt(JSCValue* value) {
    JSCScriptValue result;
    result.value = JSCObjectRef<JSCValue>::adopt(value);
    return result;
}

// False for an absent value too, so a caller that needs a real result must also test `isPresent`.
bool JSCScriptValue::isUndefined() const {
    return value && jsc_value_is_undefined(value.get());
}

bool JSCScriptValue::isString() const {
    return value && jsc_value_is_string(value.get());
}

JSCScriptValue JSCScriptValue::invokeMethod(const char* name,
                                            std::span<const JSCScriptValue> arguments) const {
    if (!value) {
        return {};
    }
    // Borrowed pointers only: the caller's span keeps the references alive during the call.
    std::vector<JSCValue*> raw;
    raw.reserve(arguments.size());
    for (const auto& argument : arguments) {
        // One absent argument cancels the call before any script runs, so the exception handler
        // hears nothing.
        if (!argument.value) {
            return {};
        }
        raw.push_back(argument.value.get());
    }
    return adopt(jsc_value_object_invoke_methodv(value.get(), name, guint(raw.size()),
                                                 raw.empty() ? nullptr : raw.data()));
}

JSCScriptValue JSCScriptValue::property(const char* name) const {
    if (!value) {
        return {};
    }
    return adopt(jsc_value_object_get_property(value.get(), name));
}

std::optional<QString> JSCScriptValue::toText() const {
    if (!value) {
        return std::nullopt;
    }
    // The bytes form keeps NUL characters and avoids a second scan for the length.
    JSCOwnedBytes bytes(jsc_value_to_string_as_bytes(value.get()));
    if (!bytes) {
        return std::nullopt;
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    // The explicit size keeps embedded NULs: the bytes 'a', 0, 'b' give size 3 and a text of three
    // units.
    return QString::fromUtf8(data, qsizetype(size));
}

std::optional<std::vector<JSCScriptValue>> JSCScriptValue::toList() const {
    if (!value || !jsc_value_is_array(value.get())) {
        return std::nullopt;
    }
    const JSCScriptValue length = property("length");
    if (!length.value || !jsc_value_is_number(length.value.get())) {
        return std::nullopt;
    }
    const double count = jsc_value_to_double(length.value.get());
    // Negated so that NaN, which fails both comparisons, is refused as well; the bound keeps the
    // casts to `guint` below in range.
    if (!(count >= 0 && count <= double(G_MAXUINT))) {
        return std::nullopt;
    }
    std::vector<JSCScriptValue> elements;
    elements.reserve(std::size_t(count));
    for (guint i = 0; i < guint(count); ++i) {
        elements.push_back(adopt(jsc_value_object_get_property_at_index(value.get(), i)));
    }
    return elements;
}

std::optional<std::vector<qint32>> JSCScriptValue::toInt32List() const {
    if (!value || !jsc_value_is_typed_array(value.get()) ||
        jsc_value_typed_array_get_type(value.get()) != JSC_TYPED_ARRAY_INT32) {
        return std::nullopt;
    }
    const gsize count = jsc_value_typed_array_get_length(value.get());
    // Answered before the data pointer is fetched, so an empty array gives an empty list whatever
    // that pointer is.
    if (count == 0) {
        return std::vector<qint32>();
    }
    const auto* data =
        static_cast<const qint32*>(jsc_value_typed_array_get_data(value.get(), nullptr));
    if (!data) {
        return std::nullopt;
    }
    // The pointer refers to the array's own storage, hence the copy; `count` is in elements, not
    // bytes.
    return std::vector<qint32>(data, data + count);
}
