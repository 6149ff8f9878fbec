#include "Utf8StreamDecoder.h"

#include <QByteArray>
#include <QStringDecoder>
#include <cstring>

namespace {

// How many bytes at the end of `data` begin a character that is not complete yet (0 to 3).
qsizetype incompleteTail(const char* data, qsizetype size) {
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(data[size - back]);
        if ((byte & 0xC0) == 0x80) {
            continue; // a continuation byte: look further back for its lead byte
        }
        qsizetype length = 1;
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
        }
        return length > back ? back : 0;
    }
    return 0;
}

// Each piece is decoded on its own; a byte order mark is a character like any other here (a
// piece may begin with one in the middle of the stream).
void appendPiece(QByteArrayView bytes, QString& out) {
    if (bytes.isEmpty()) {
        return;
    }
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    const qsizetype oldSize = out.size();
    out.resize(oldSize + decoder.requiredSpace(bytes.size()));
    QChar* end = decoder.appendToBuffer(out.data() + oldSize, bytes);
    out.resize(end - out.constData());
}

} // namespace

QString Utf8StreamDecoder::decode(QByteArrayView bytes) {
    QString out;
    decodeAppending(bytes, out);
    return out;
}

void Utf8StreamDecoder::decodeAppending(QByteArrayView bytes, QString& out) {
    if (bytes.isEmpty()) {
        return;
    }
    QByteArray joined;
    if (pendingSize > 0) {
        joined.reserve(pendingSize + bytes.size());
        joined.append(pending, pendingSize);
        joined.append(bytes);
        bytes = joined;
        pendingSize = 0;
    }
    const qsizetype held = incompleteTail(bytes.data(), bytes.size());
    if (held > 0) {
        std::memcpy(pending, bytes.data() + bytes.size() - held, static_cast<size_t>(held));
        pendingSize = static_cast<int>(held);
    }
    appendPiece(bytes.first(bytes.size() - held), out);
}

QString Utf8StreamDecoder::finish() {
    QString rest;
    appendPiece(QByteArrayView(pending, pendingSize), rest);
    pendingSize = 0;
    return rest;
}
