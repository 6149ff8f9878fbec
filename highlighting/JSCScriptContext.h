#pragma once

#include "JSCObjectRef.h"
#include "JSCScriptValue.h"

#include <QString>
#include <functional>
#include <jsc/jsc.h>
#include <string_view>

// A JavaScriptCore context of its own (with its own virtual machine), as the program uses it:
// evaluate scripts, read and write globals, make values. The context is used on the thread that
// created it only; separate contexts share nothing and may live on different threads.
class JSCScriptContext {
public:
    // Receives every JavaScript exception as text ("Error: message"; empty when the exception
    // has no text). The call that raised it then answers an undefined value.
    using ExceptionHandler = std::function<void(const QString& exceptionText)>;

    explicit JSCScriptContext(ExceptionHandler handler);
    JSCScriptContext(const JSCScriptContext&) = delete;
    JSCScriptContext& operator=(const JSCScriptContext&) = delete;

    // Evaluates a UTF-8 script as one classic script; `sourceName` names it in backtraces.
    JSCScriptValue evaluate(std::string_view script, const char* sourceName = nullptr) const;
    JSCScriptValue global(const char* name) const;
    void setGlobal(const char* name, const JSCScriptValue& value) const;

    JSCScriptValue string(const QString& text) const;
    JSCScriptValue boolean(bool flag) const;

    JSCContext* get() const { return context.get(); }

private:
    JSCObjectRef<JSCContext> context;
};
