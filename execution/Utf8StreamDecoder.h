#pragma once

#include <QByteArrayView>
#include <QString>

// Decodes one stream of UTF-8 that arrives in pieces: a character split between two pieces is
// held back and completed by the next one; bytes that are not UTF-8 become U+FFFD. Decoding
// the pieces one after the other gives the same text as decoding their concatenation, and a
// byte order mark is kept as U+FEFF wherever it stands.
class Utf8StreamDecoder {
public:
    QString decode(QByteArrayView bytes);
    // The same, decoding straight onto the end of `out`.
    void decodeAppending(QByteArrayView bytes, QString& out);
    // The end of the stream: an incomplete character left over becomes U+FFFD.
    QString finish();
    bool hasPending() const { return pendingSize > 0; }

private:
    char pending[3] = {};
    int pendingSize = 0;
};
