/*
 * Walks the raw bytes of a property list and gives a verdict on its nesting and its keys, building
 * no objects from it. scan() picks the format by the leading "bplist": binary lists go to a walk
 * over the object references, everything else to a search for XML tags. Both stop at the first
 * reason to refuse. A readable verdict is no proof that the list is well formed, for the XML walk
 * passes over much that a parser would reject.
 */
#include "PlistNesting.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A big-endian unsigned number of `size` bytes at `offset`; false when out of the data.
bool readNumber(const QByteArray& data, std::uint64_t offset, unsigned size, std::uint64_t& out) {
    // The offset is compared with the size before the subtraction, which could otherwise wrap
    // around. With 40 bytes of data, offset 36 and size 8, 40 - 36 = 4 is less than 8 and the read
    // is refused.
    if (size == 0 || size > 8 || offset > std::uint64_t(data.size()) ||
        std::uint64_t(data.size()) - offset < size) {
        return false;
    }
    out = 0;
    for (unsigned i = 0; i < size; ++i) {
        // The first byte ends up highest: 0x01 0x02 gives 1 * 256 + 2 = 258.
        out = (out << 8) |
              static_cast<unsigned char>(data.at(static_cast<qsizetype>(offset) + qsizetype(i)));
    }
    return true;
}

bool startsWithAt(const QByteArray& data, qsizetype at, const char* text) {
    const auto length = static_cast<qsizetype>(std::strlen(text));
    // The length is checked first, so that memcmp does not read past the data near its end.
    return at + length <= data.size() && std::memcmp(data.constData() + at, text, length) == 0;
}

// The offset just past `end` from `from`, or the data's size when it is not there.
qsizetype skipPast(const QByteArray& data, qsizetype from, const char* end) {
    const qsizetype found = data.indexOf(end, from);
    // An unclosed comment or section thus swallows the rest of the data, and the caller's search
    // for the next tag ends there.
    return found < 0 ? data.size() : found + qsizetype(std::strlen(end));
}

// Whether an XML key's text holds a zero byte, raw or as a character reference ("&#0;",
// "&#x00;"); a reference out of Unicode's range is refused as well, for what libplist makes of it
// is not known.
bool xmlKeyHoldsZero(const QByteArray& data, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i) {
        if (data.at(i) == '\0') {
            return true;
        }
        // Needs "&#" and at least one more character before `to`, so that reading the character
        // after the '#' stays in the range.
        if (data.at(i) != '&' || i + 2 >= to || data.at(i + 1) != '#') {
            continue;
        }
        qsizetype j = i + 2;
        const bool hex = data.at(j) == 'x' || data.at(j) == 'X';
        j += hex ? 1 : 0;
        std::uint64_t value = 0;
        bool digits = false;
        for (; j < to; ++j) {
            const char c = data.at(j);
            int digit = -1;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (hex && c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (hex && c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            }
            if (digit < 0) {
                break;
            }
            digits = true;
            // Held at 0x110000, one past the last code point, so that a long run of digits cannot
            // overflow and come round to an allowed value. "&#x00;" gives 0 with digits seen and
            // is refused; "&#65;" gives 65 and passes.
            value =
                std::min<std::uint64_t>(value * (hex ? 16 : 10) + std::uint64_t(digit), 0x110000);
        }
        // Without digits ("&#;") the value is 0 merely because it started so, hence the flag. The
        // closing ';' is not asked for.
        if (digits && (value == 0 || value > 0x10FFFF)) {
            return true;
        }
    }
    return false;
}

// Whether the binary list's string object at `offset` (ASCII, UTF-16 or UTF-8) holds a zero
// byte or unit; a string that runs past the data counts too.
bool binaryStringHoldsZero(const QByteArray& data, std::uint64_t offset, std::uint64_t end) {
    // The high half of the marker is the type, the low half the length: 0x53 is an ASCII string of
    // 3. The caller has to make sure that the offset lies within the data.
    const auto marker = static_cast<unsigned char>(data.at(qsizetype(offset)));
    const unsigned type = marker >> 4;
    if (type != 0x5 && type != 0x6 && type != 0x7) {
        return false;
    }
    std::uint64_t length = marker & 0xF;
    std::uint64_t position = offset + 1;
    // A low half of 0xF means that the length follows as an integer object, whose own low half is
    // the power of two of its size. In 0x5F 0x10 0x14 the integer takes 1 << 0 = 1 byte, the
    // length is 20 and the text starts 3 bytes after the marker. Sizes above 8 bytes are refused.
    if (length == 0xF) {
        std::uint64_t intMarker = 0;
        if (!readNumber(data, position, 1, intMarker) || (intMarker >> 4) != 0x1 ||
            (intMarker & 0xF) > 3) {
            return true;
        }
        const unsigned intSize = 1u << (intMarker & 0xF);
        if (!readNumber(data, position + 1, intSize, length)) {
            return true;
        }
        position += 1 + intSize;
    }
    // UTF-16 is compared by whole units: the letter A is 0x0041, which has a zero byte but is not
    // a zero unit.
    const std::uint64_t unit = type == 0x6 ? 2 : 1;
    if (length > end || end - position < length * unit) {
        return true;
    }
    for (std::uint64_t i = 0; i < length; ++i) {
        // Starts at zero, so a read that fails counts as a zero too.
        std::uint64_t code = 0;
        readNumber(data, position + i * unit, unsigned(unit), code);
        if (code == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

PlistNesting::Verdict PlistNesting::scan(const QByteArray& data, int limit) {
    if (data.startsWith("bplist")) {
        return binaryScan(data, limit);
    }
    return xmlScan(data, limit);
}

PlistNesting::Verdict PlistNesting::xmlScan(const QByteArray& data, int limit) {
    int depth = 0;
    qsizetype i = 0;
    while ((i = data.indexOf('<', i)) >= 0) {
        // Comments, CDATA sections and processing instructions are jumped over whole, for a
        // "<dict>" inside them is text and must not change the depth.
        if (startsWithAt(data, i, "<!--")) {
            i = skipPast(data, i + 4, "-->");
            continue;
        }
        if (startsWithAt(data, i, "<![CDATA[")) {
            i = skipPast(data, i + 9, "]]>");
            continue;
        }
        if (startsWithAt(data, i, "<?")) {
            i = skipPast(data, i + 2, "?>");
            continue;
        }
        const bool closing = startsWithAt(data, i, "</");
        qsizetype nameStart = i + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < data.size()) {
            const char c = data.at(nameEnd);
            if (c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                break;
            }
            ++nameEnd;
        }
        const QByteArray name = data.mid(nameStart, nameEnd - nameStart);
        // The end of the tag, past quoted attribute values that may hold a '>'.
        char quote = 0;
        qsizetype end = nameEnd;
        for (; end < data.size(); ++end) {
            const char c = data.at(end);
            if (quote) {
                if (c == quote) {
                    quote = 0;
                }
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        // In "<array/>" the name ends at the '/', `end` is at the '>' and the character before it
        // is '/': an empty array, which adds no level. In "<array>" `end` equals nameEnd, so the
        // test is false.
        const bool selfClosing = end > nameEnd && end < data.size() && data.at(end - 1) == '/';
        if (name == "array" || name == "dict") {
            if (closing) {
                // Kept from going below zero; otherwise surplus closing tags would earn later
                // arrays levels beyond the limit.
                depth = depth > 0 ? depth - 1 : 0;
            } else if (!selfClosing && ++depth > limit) {
                return Verdict::tooDeep;
            }
        } else if (name == "key" && !closing && !selfClosing) {
            // The range starts at the key tag's own '>' and runs through "</key>", or to the end
            // of the data when the key is not closed.
            const qsizetype textEnd = std::min(skipPast(data, end, "</key>"), data.size());
            if (xmlKeyHoldsZero(data, end, textEnd)) {
                return Verdict::zeroInKey;
            }
        }
        // Goes on from the '>' of this tag, not from the end of a key, so tags within a key's text
        // are counted as well.
        i = end;
    }
    return Verdict::readable;
}

PlistNesting::Verdict PlistNesting::binaryScan(const QByteArray& data, int limit) {
    // The trailer: the last 32 bytes.
    if (data.size() < 8 + 32) {
        return Verdict::readable; // too short to nest anything; libplist refuses it
    }
    // Read below, by position in the trailer: byte 6 the size of an entry in the offset table,
    // byte 7 the size of a reference, then from 8, 16 and 24 the number of objects, the top object
    // and where the table starts, 8 bytes each.
    const std::uint64_t trailer = std::uint64_t(data.size()) - 32;
    const unsigned offsetSize =
        static_cast<unsigned char>(data.at(static_cast<qsizetype>(trailer) + 6));
    const unsigned refSize =
        static_cast<unsigned char>(data.at(static_cast<qsizetype>(trailer) + 7));
    std::uint64_t count = 0, top = 0, table = 0;
    // Besides refusing broken trailers, this keeps later steps in bounds: top is a valid index,
    // and the per-object tables made below cannot have more elements than the data has bytes.
    if (!readNumber(data, trailer + 8, 8, count) || !readNumber(data, trailer + 16, 8, top) ||
        !readNumber(data, trailer + 24, 8, table) || offsetSize == 0 || offsetSize > 8 ||
        refSize == 0 || refSize > 8 || top >= count || count > std::uint64_t(data.size())) {
        return Verdict::tooDeep;
    }
    bool zeroKey = false;
    // A key whose offset cannot be read or points into the trailer is treated as holding a zero.
    const auto keyHoldsZero = [&](std::uint64_t key) {
        std::uint64_t offset = 0;
        return !readNumber(data, table + key * offsetSize, offsetSize, offset) ||
               offset >= trailer || binaryStringHoldsZero(data, offset, trailer);
    };
    // The references of each container object, read lazily.
    auto children = [&](std::uint64_t object, std::vector<std::uint64_t>& out, bool& container) {
        out.clear();
        container = false;
        std::uint64_t offset = 0;
        if (!readNumber(data, table + object * offsetSize, offsetSize, offset) ||
            offset >= trailer) {
            return false;
        }
        const auto marker = static_cast<unsigned char>(data.at(qsizetype(offset)));
        const unsigned type = marker >> 4;
        if (type != 0xA && type != 0xC && type != 0xD) {
            return true; // not a container
        }
        container = true;
        std::uint64_t length = marker & 0xF;
        std::uint64_t position = offset + 1;
        // The same long form as for strings: 0xAF 0x11 0x01 0x00 is an array of 256, with a 2-byte
        // length, and its references start 4 bytes after the marker.
        if (length == 0xF) {
            std::uint64_t intMarker = 0;
            if (!readNumber(data, position, 1, intMarker) || (intMarker >> 4) != 0x1 ||
                (intMarker & 0xF) > 3) {
                return false;
            }
            const unsigned intSize = 1u << (intMarker & 0xF);
            if (!readNumber(data, position + 1, intSize, length)) {
                return false;
            }
            position += 1 + intSize;
        }
        const std::uint64_t refs = type == 0xD ? length * 2 : length;
        if (refs > std::uint64_t(data.size())) {
            return false;
        }
        out.reserve(refs);
        for (std::uint64_t r = 0; r < refs; ++r) {
            std::uint64_t ref = 0;
            // A reference serves as an index into `state` and `height` later, so it has to be
            // below the number of objects.
            if (!readNumber(data, position + r * refSize, refSize, ref) || ref >= count) {
                return false;
            }
            out.push_back(ref);
        }
        // A dictionary lists its keys first.
        for (std::uint64_t k = 0; type == 0xD && k < length; ++k) {
            if (keyHoldsZero(out[k])) {
                zeroKey = true;
                return false;
            }
        }
        return true;
    };
    const auto refusal = [&] { return zeroKey ? Verdict::zeroInKey : Verdict::tooDeep; };

    // The longest chain of containers below each object, found depth-first without recursion;
    // objects may be shared, so each is measured once. A reference back into the chain being
    // walked is a cycle.
    enum : std::uint8_t { unseen, walking, done };
    std::vector<std::uint8_t> state(count, unseen);
    // How many containers the longest chain from an object holds, itself included: 0 for a string,
    // 1 for an empty array. Valid once the object is done.
    std::vector<int> height(count, 0);
    struct Frame {
        std::uint64_t object;
        std::vector<std::uint64_t> refs;
        std::size_t next = 0;
        bool container = false;
    };
    std::vector<Frame> stack;
    int chain = 0; // containers on the chain being walked
    // Opens an object as the new end of the chain. The container is counted before the comparison,
    // so with a limit of 64 the 65th nested one is refused.
    auto enter = [&](std::uint64_t object) {
        Frame frame{object, {}, 0, false};
        if (!children(object, frame.refs, frame.container)) {
            return false;
        }
        state[object] = walking;
        chain += frame.container ? 1 : 0;
        stack.push_back(std::move(frame));
        return chain <= limit;
    };
    if (!enter(top)) {
        return refusal();
    }
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.refs.size()) {
            const std::uint64_t child = frame.refs[frame.next++];
            // The child is one of its own ancestors; following it would not end.
            if (state[child] == walking) {
                return refusal();
            }
            if (state[child] == done) {
                // A shared object may have been measured near the top and be met again far down,
                // so its height is added to the present chain: at 60 containers, one of height 5
                // makes 65 and breaks a limit of 64.
                if (chain + height[child] > limit) {
                    return refusal();
                }
                continue;
            }
            // Entering grows the stack and may move its frames, so `frame` must not be used after
            // this call; the loop takes it afresh.
            if (!enter(child)) {
                return refusal();
            }
            continue;
        }
        // By now each reference of this frame is done, so its height is final.
        int below = 0;
        for (const std::uint64_t ref : frame.refs) {
            below = std::max(below, height[ref]);
        }
        height[frame.object] = below + (frame.container ? 1 : 0);
        state[frame.object] = done;
        chain -= frame.container ? 1 : 0;
        stack.pop_back();
    }
    return Verdict::readable;
}
