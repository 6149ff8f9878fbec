#include "JSONText.h"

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
    const __m128i signBit = _mm_set1_epi8(static_cast<char>(0x80));
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Unsigned "less than 0x20" through a signed compare of values shifted by 0x80.
        const __m128i control =
            _mm_cmplt_epi8(_mm_xor_si128(chunk, signBit), _mm_xor_si128(space, signBit));
        const __m128i hits = _mm_or_si128(
            control, _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0) {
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
