/*
 * Appends JSON to one string as the calls come in, with two flags deciding where commas go. Every
 * key, value and opening bracket first passes through beforeValue(); closing brackets do not.
 * Nesting isn't checked, so the caller must pair its begin and end calls and follow each key with
 * one value.
 */
#include "JsonText.h"

#include <cstdio>

void JsonText::open(char bracket) {
    beforeValue();
    out += bracket;
    first = true;
}

void JsonText::close(char bracket) {
    out += bracket;
    // The closed array or object is itself a value of the one around it, so what follows needs a
    // comma, even after an empty one: [[],1].
    first = false;
}

void JsonText::beforeValue() {
    // For {"a":1,"b":2}: "a" is first and gets no comma, 1 follows its key and gets none, "b" is
    // neither and gets one.
    if (afterKey) {
        afterKey = false;
    } else if (!first) {
        out += ',';
    }
    first = false;
}

void JsonText::key(const std::string& name) {
    beforeValue();
    quoted(name);
    out += ':';
    afterKey = true;
}

void JsonText::string(const QString& text) {
    string(text.toStdString());
}

void JsonText::string(const std::string& utf8) {
    beforeValue();
    quoted(utf8);
}

void JsonText::quoted(const std::string& utf8) {
    out += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Without the cast, bytes of multi-byte UTF-8 characters would be negative where char
            // is signed, and would be escaped as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void JsonText::number(long long value) {
    beforeValue();
    out += std::to_string(value);
}

void JsonText::boolean(bool value) {
    beforeValue();
    out += value ? "true" : "false";
}

void JsonText::null() {
    beforeValue();
    out += "null";
}
