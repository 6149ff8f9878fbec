/*
 * Writes text as JSON string literals and turns byte offsets and parser exceptions into messages
 * that name a line and column. Writing goes through a scan for bytes that need escaping, so the
 * runs between them are copied whole. On the error side, the failure description takes the
 * parser's byte count and passes it to the position function. The search for an array element is a
 * separate scan over raw bytes that builds no document. No state is kept between calls.
 */
#include "JSONText.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first byte at or after p that JSON must escape (a control character, '"' or '\\').
const char* nextSpecial(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    // Flipping the top bit maps unsigned order onto signed order: 0x1F becomes -97, below 0x20 at
    // -96, while the UTF-8 byte 0xC3 becomes 67. Without it, bytes from 0x80 up would be negative
    // and count as control characters.
    const __m128i signBit = _mm_set1_epi8(static_cast<char>(0x80));
    // Only full blocks are loaded, so no read passes `end`; the byte loop below handles the last 0
    // to 15 bytes.
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Unsigned "less than 0x20" through a signed compare of values shifted by 0x80.
        const __m128i control =
            _mm_cmplt_epi8(_mm_xor_si128(chunk, signBit), _mm_xor_si128(space, signBit));
        const __m128i hits = _mm_or_si128(
            control, _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0) {
            // Bit n of the mask stands for byte n, so the lowest set bit is the first hit. The
            // count is undefined for zero, hence the test before it.
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == '"' || c == '\\') {
            return p;
        }
    }
    return end;
}

} // namespace

void JSONText::appendString(QByteArray& out, const QString& text) {
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    // Room for the text and its two quotes; escapes can still make the buffer grow.
    out.reserve(out.size() + utf8.size() + 2);
    out.append('"');
    const char* p = utf8.constData();
    const char* end = p + utf8.size();
    while (p < end) {
        const char* special = nextSpecial(p, end);
        out.append(p, special - p);
        if (special == end) {
            break;
        }
        const auto c = static_cast<unsigned char>(*special);
        p = special + 1;
        switch (c) {
        case '"':
            out.append("\\\"", 2);
            break;
        case '\\':
            out.append("\\\\", 2);
            break;
        case '\n':
            out.append("\\n", 2);
            break;
        case '\r':
            out.append("\\r", 2);
            break;
        case '\t':
            out.append("\\t", 2);
            break;
        case '\b':
            out.append("\\b", 2);
            break;
        case '\f':
            out.append("\\f", 2);
            break;
        default: {
            const char escaped[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(escaped, 6);
        }
        }
    }
    out.append('"');
}

QString JSONText::position(const QByteArray& data, qsizetype offset) {
    offset = std::clamp<qsizetype>(offset, 0, data.size());
    int line = 1;
    qsizetype column = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        const auto c = static_cast<unsigned char>(data.at(i));
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) { // UTF-8 continuation bytes are part of one character
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// Returns the byte offset of a top-level array's element, counted from 0, or -1 if there is none.
// In `[1, {"a":2}]`, index 1 gives 4. Brackets are counted but not matched by kind, so this does
// not validate the data.
qsizetype JSONText::elementOffset(const QByteArray& data, qsizetype index) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < data.size() && isSpace(data.at(i))) {
        ++i;
    }
    if (i >= data.size() || data.at(i) != '[') {
        return -1;
    }
    qsizetype current = 0;
    int depth = 0;
    bool inString = false;
    bool atElementStart = true;
    for (++i; i < data.size(); ++i) {
        const char c = data.at(i);
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (isSpace(c)) {
            continue;
        }
        if (atElementStart && depth == 0) {
            // An empty array, or nothing after the last comma.
            if (c == ']') {
                return -1;
            }
            if (current == index) {
                return i;
            }
            atElementStart = false;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (depth == 0) {
                return -1;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            // Commas inside nested values have a depth above 0 and separate no elements here.
            ++current;
            atElementStart = true;
        }
    }
    return -1;
}

QString JSONText::describeFailure(const QByteArray& data, const nlohmann::json::exception& error) {
    if (const auto* parse = dynamic_cast<const nlohmann::json::parse_error*>(&error)) {
        // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error while
        // parsing value - invalid literal; last read: '<the text>'". The kind stands between the
        // first ": " and "; last read", and the lexer's texts before it are fixed ones.
        const std::string message = parse->what();
        std::string kind;
        const auto colon = message.find(": ");
        if (colon != std::string::npos) {
            kind = message.substr(colon + 2);
            const auto lastRead = kind.find("; last read");
            if (lastRead != std::string::npos) {
                // Drops the quoted input, which keeps the document's own text out of the message.
                kind.erase(lastRead);
            }
        }
        if (kind.empty() || parse->id != 101) {
            kind = "syntax error";
        }
        // `byte` counts the characters read, the failing one included.
        const qsizetype offset = parse->byte > 0 ? static_cast<qsizetype>(parse->byte) - 1 : 0;
        // A `byte` of 5 becomes offset 4, which on the first line of ASCII text reads as column 5
        // again.
        return position(data, offset) + QStringLiteral(": ") + QString::fromStdString(kind);
    }
    if (error.id == 406) {
        return QStringLiteral("a number too large to be read");
    }
    return QStringLiteral("not valid JSON (error %1)").arg(error.id);
}
