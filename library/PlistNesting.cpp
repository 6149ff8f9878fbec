/*
 * Nesting is measured on the raw bytes, by counting opening and closing tags in XML and by
 * following object references in the binary form. withinDepth chooses by the leading bytes. Both
 * scans use loops, the binary one with a stack of its own on the heap, so deep input cannot
 * exhaust the call stack here. Each stops as soon as the limit is passed; the XML scan does not
 * judge whether the document is otherwise well formed.
 */
#include "PlistNesting.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A big-endian unsigned number of `size` bytes at `offset`; false when out of the data.
bool readNumber(const QByteArray& data, std::uint64_t offset, unsigned size, std::uint64_t& out) {
    // The offset is checked first and then subtracted from the size: adding `size` to an offset
    // near the top of the 64-bit range would wrap round and pass.
    if (size == 0 || size > 8 || offset > std::uint64_t(data.size()) ||
        std::uint64_t(data.size()) - offset < size) {
        return false;
    }
    out = 0;
    for (unsigned i = 0; i < size; ++i) {
        // The bytes 0x01 0x2C give 1 * 256 + 44 = 300.
        out = (out << 8) |
              static_cast<unsigned char>(data.at(static_cast<qsizetype>(offset) + qsizetype(i)));
    }
    return true;
}

bool startsWithAt(const QByteArray& data, qsizetype at, const char* text) {
    const auto length = static_cast<qsizetype>(std::strlen(text));
    return at + length <= data.size() && std::memcmp(data.constData() + at, text, length) == 0;
}

// The offset just past `end` from `from`, or the data's size when it is not there.
qsizetype skipPast(const QByteArray& data, qsizetype from, const char* end) {
    const qsizetype found = data.indexOf(end, from);
    // For an unterminated section the size makes the caller's next search for '<' find nothing,
    // which ends the scan.
    return found < 0 ? data.size() : found + qsizetype(std::strlen(end));
}

} // namespace

bool PlistNesting::withinDepth(const QByteArray& data, int limit) {
    if (data.startsWith("bplist")) {
        return binaryWithinDepth(data, limit);
    }
    return xmlWithinDepth(data, limit);
}

bool PlistNesting::xmlWithinDepth(const QByteArray& data, int limit) {
    int depth = 0;
    qsizetype i = 0;
    while ((i = data.indexOf('<', i)) >= 0) {
        // Comments, CDATA sections and processing instructions are skipped whole: an "<array>"
        // inside them is text and opens no level.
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
        // In "<array/>" the name ends at the slash and `end` is at the '>' after it, so the byte
        // before `end` is the slash. In "<array>" both stop at the '>', and the first condition
        // fails.
        const bool selfClosing = end > nameEnd && end < data.size() && data.at(end - 1) == '/';
        if (name == "array" || name == "dict") {
            if (closing) {
                // A stray closing tag must not take the depth below zero, or as many later levels
                // would go uncounted. With a limit of 2, a third open array or dict returns false.
                depth = depth > 0 ? depth - 1 : 0;
            } else if (!selfClosing && ++depth > limit) {
                return false;
            }
        }
        i = end;
    }
    return true;
}

bool PlistNesting::binaryWithinDepth(const QByteArray& data, int limit) {
    // The trailer: the last 32 bytes.
    if (data.size() < 8 + 32) {
        return true; // too short to nest anything; libplist refuses it
    }
    const std::uint64_t trailer = std::uint64_t(data.size()) - 32;
    // Bytes 6 and 7 of the trailer hold the widths of a table entry and of a reference. Three
    // 8-byte numbers follow from byte 8: the object count, the top object and the offset of the
    // table.
    const unsigned offsetSize =
        static_cast<unsigned char>(data.at(static_cast<qsizetype>(trailer) + 6));
    const unsigned refSize =
        static_cast<unsigned char>(data.at(static_cast<qsizetype>(trailer) + 7));
    std::uint64_t count = 0, top = 0, table = 0;
    // Holding the count to the data's size bounds the two vectors allocated per object below.
    // Requiring `top` to be less than `count` also refuses a list of no objects.
    if (!readNumber(data, trailer + 8, 8, count) || !readNumber(data, trailer + 16, 8, top) ||
        !readNumber(data, trailer + 24, 8, table) || offsetSize == 0 || offsetSize > 8 ||
        refSize == 0 || refSize > 8 || top >= count || count > std::uint64_t(data.size())) {
        return false;
    }
    // The references of each container object, read lazily.
    auto children = [&](std::uint64_t object, std::vector<std::uint64_t>& out, bool& container) {
        // Returning false means the structure is broken. A leaf returns true with no references
        // and `container` false.
        out.clear();
        container = false;
        std::uint64_t offset = 0;
        // With the table at 100 and entries of 2 bytes, the offset of object 3 is read at 106.
        if (!readNumber(data, table + object * offsetSize, offsetSize, offset) ||
            offset >= trailer) {
            return false;
        }
        const auto marker = static_cast<unsigned char>(data.at(qsizetype(offset)));
        // The high half of the marker is the type (0xA array, 0xC set, 0xD dictionary), the low
        // half the length.
        const unsigned type = marker >> 4;
        if (type != 0xA && type != 0xC && type != 0xD) {
            return true; // not a container
        }
        container = true;
        std::uint64_t length = marker & 0xF;
        std::uint64_t position = offset + 1;
        // A low half of 0xF means that an integer object with the length follows. Its marker 0x11
        // stands for 1 << 1 = 2 bytes, so the references begin 4 bytes after `offset`.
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
        // A dictionary has a key and a value reference for each entry: marker 0xD3 means 6
        // references.
        const std::uint64_t refs = type == 0xD ? length * 2 : length;
        // A reference takes at least one byte, so more of them than bytes cannot be there; checked
        // before memory is reserved.
        if (refs > std::uint64_t(data.size())) {
            return false;
        }
        out.reserve(refs);
        for (std::uint64_t r = 0; r < refs; ++r) {
            std::uint64_t ref = 0;
            // References below `count` are valid indexes into `state` and `height`.
            if (!readNumber(data, position + r * refSize, refSize, ref) || ref >= count) {
                return false;
            }
            out.push_back(ref);
        }
        return true;
    };

    // The longest chain of containers below each object, found depth-first without recursion;
    // objects may be shared, so each is measured once. A reference back into the chain being
    // walked is a cycle.
    enum : std::uint8_t { unseen, walking, done };
    std::vector<std::uint8_t> state(count, unseen);
    std::vector<int> height(count, 0);
    struct Frame {
        std::uint64_t object;
        std::vector<std::uint64_t> refs;
        std::size_t next = 0;
        bool container = false;
    };
    std::vector<Frame> stack;
    int chain = 0; // containers on the chain being walked
    auto enter = [&](std::uint64_t object) {
        Frame frame{object, {}, 0, false};
        if (!children(object, frame.refs, frame.container)) {
            return false;
        }
        state[object] = walking;
        // Leaves are put on the stack too but add nothing to the chain.
        chain += frame.container ? 1 : 0;
        stack.push_back(std::move(frame));
        return chain <= limit;
    };
    if (!enter(top)) {
        return false;
    }
    while (!stack.empty()) {
        // Fetched anew in each pass: enter() pushes to the vector, which may move its frames and
        // leave this reference dangling.
        Frame& frame = stack.back();
        if (frame.next < frame.refs.size()) {
            const std::uint64_t child = frame.refs[frame.next++];
            if (state[child] == walking) {
                return false;
            }
            if (state[child] == done) {
                // A shared object is not walked again: with 60 containers on the chain and a
                // measured height of 5 below, 65 exceeds a limit of 64.
                if (chain + height[child] > limit) {
                    return false;
                }
                continue;
            }
            if (!enter(child)) {
                return false;
            }
            continue;
        }
        int below = 0;
        // All children are done by now. A leaf gets height 0, an empty array 1 and an array
        // holding that one 2.
        for (const std::uint64_t ref : frame.refs) {
            below = std::max(below, height[ref]);
        }
        height[frame.object] = below + (frame.container ? 1 : 0);
        state[frame.object] = done;
        chain -= frame.container ? 1 : 0;
        stack.pop_back();
    }
    return true;
}
