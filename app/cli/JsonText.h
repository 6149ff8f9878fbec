#pragma once

#include <QString>
#include <QStringList>
#include <string>

// Compact JSON written straight into UTF-8 text, as nlohmann's dump() writes it (the same
// escapes): for long listings, where building a document first costs more than the output.
// The caller writes an object's keys in sorted order, as that document would hold them.
class JsonText {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    void key(const std::string& name);
    void string(const QString& text);
    void string(const std::string& utf8);
    void number(long long value);
    void boolean(bool value);
    void null();

    const std::string& text() const { return out; }

private:
    void open(char bracket);
    void close(char bracket);
    void beforeValue();
    void quoted(const std::string& utf8);

    std::string out;
    bool first = true;     // no value yet in the array or object just opened
    bool afterKey = false; // a key was written: its value follows without a comma
};
