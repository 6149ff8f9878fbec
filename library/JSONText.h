#pragma once

#include <QByteArray>
#include <QString>

// Writes JSON text directly: the library is saved on every keystroke in a name field, and
// building a document tree first costs several times more than the file itself.
class JSONText {
public:
    JSONText() = delete;
    // Appends the string as a JSON string literal (quotes included), UTF-8 encoded.
    static void appendString(QByteArray& out, const QString& text);
};
