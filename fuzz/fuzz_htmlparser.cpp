// libFuzzer target: parseHighlightedHTML and decodeHTMLEntities on arbitrary text.
// The first byte chooses how the rest becomes text: UTF-8, or raw UTF-16 code units (which also
// reach lone surrogates). Checks what must hold for any input, and traps when it does not.
#include "CapturingLogger.h"
#include "HighlightedHTMLParser.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>

namespace {

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

QString textFrom(const uint8_t* data, size_t size) {
    if (size == 0) {
        return {};
    }
    const bool utf16 = (data[0] & 1) != 0;
    ++data;
    --size;
    if (!utf16) {
        return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }
    QString text(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, (size / 2) * 2);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Keeps the parser's error records out of the fuzzer's output.
    ScopedLogCapture capture(LogLevel::all);
    const QString html = textFrom(data, size);

    const QString decoded = decodeHTMLEntities(html);
    require(decoded.size() <= html.size());

    QString buffer;
    const auto root = parseHighlightedHTML(html, buffer);
    // References only shrink and the rest is copied, so the text never grows.
    require(buffer.size() <= html.size());
    if (!root) {
        require(capture->errors() == QStringList{QStringLiteral("found end span but no start")});
        return 0;
    }
    require(capture->errors().isEmpty());
    require(root->parent == nullptr && root->classes.isEmpty() && root->range.location == 0);

    // Every span lies inside the decoded text, after its earlier siblings and inside its parent.
    std::deque<const ClassRangeNode*> queue{root.get()};
    while (!queue.empty()) {
        const ClassRangeNode* node = queue.front();
        queue.pop_front();
        require(node->range.location >= 0 && node->range.length >= 0);
        require(node->range.location + node->range.length <= buffer.size());
        require(node->classes == node->classes.trimmed());
        qint64 previousStart = node->range.location;
        for (const auto& child : node->children) {
            require(child->parent == node);
            require(child->range.location >= previousStart);
            if (node != root.get() && node->range.length > 0 && child->range.length > 0) {
                require(child->range.location + child->range.length <=
                        node->range.location + node->range.length);
            }
            previousStart = child->range.location;
            queue.push_back(child.get());
        }
    }
    return 0;
}
