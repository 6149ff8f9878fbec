#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

// Writes JSON text directly: the library is saved on every keystroke in a name field, and
// building a document tree first costs several times more than the file itself.
class JSONText {
public:
    JSONText() = delete;
    // Appends the string as a JSON string literal (quotes included), UTF-8 encoded.
    static void appendString(QByteArray& out, const QString& text);

    // Messages about a damaged file name where and what, never what the file holds: the JSON
    // reader's own messages quote the text it read last, which in the library is script text.

    // "line 3, column 17": where the byte at `offset` stands (both counted from 1, columns in
    // characters).
    static QString position(const QByteArray& data, qsizetype offset);
    // The offset of the first byte of the element at `index` of the top-level array; -1 when
    // there is none.
    static qsizetype elementOffset(const QByteArray& data, qsizetype index);
    // "line 1, column 6035: syntax error while parsing value - invalid string: missing closing
    // quote": the position and the kind of a reader's failure, without any of the text.
    static QString describeFailure(const QByteArray& data, const nlohmann::json::exception& error);
};
