#pragma once

#include "JSCObjectRef.h"

#include <QString>
#include <jsc/jsc.h>
#include <optional>
#include <span>
#include <vector>

// A JavaScript value of a JavaScriptCore context, or no value at all ("absent"). Holding a value
// keeps its context alive. A value is used on the thread of its context only.
class JSCScriptValue {
public:
    JSCScriptValue() = default;
    // Takes over a "transfer full" reference; null gives an absent value.
    static JSCScriptValue adopt(JSCValue* value);

    bool isPresent() const { return bool(value); }
    bool isUndefined() const;
    bool isString() const;

    // Calls the method `name` of this value. An exception inside it is handed to the context's
    // exception handler and the result is then undefined; an absent receiver gives an absent
    // result. The arguments must belong to the same context.
    JSCScriptValue invokeMethod(const char* name,
                                std::span<const JSCScriptValue> arguments = {}) const;
    // The property `name`; absent for an absent value.
    JSCScriptValue property(const char* name) const;

    // The value converted to text as JavaScript's String() would; nothing for an absent value or
    // when the conversion raises.
    std::optional<QString> toText() const;
    // The elements of an array, in order; nothing when the value is not an array.
    std::optional<std::vector<JSCScriptValue>> toList() const;
    // A copy of the elements of an Int32Array; nothing for any other value.
    std::optional<std::vector<qint32>> toInt32List() const;

    JSCValue* get() const { return value.get(); }

private:
    JSCObjectRef<JSCValue> value;
};
