#include "SettledHistory.h"

#include "RunSummary.h"
#include "UniqueFd.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>

namespace {

// The few fields of one index line the check needs, found in one pass over it.
struct Fields {
    std::optional<QByteArrayView> version, start, id, scriptId, recordSize;
};

// The end of the string that starts at `at` (a quote): the index of its closing quote, or -1.
qsizetype stringEnd(QByteArrayView line, qsizetype at) {
    for (qsizetype i = at + 1; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
        } else if (line[i] == '"') {
            return i;
        }
    }
    return -1;
}

// The length of the number at `at` (JSON's form), 0 when there is none.
qsizetype numberLength(QByteArrayView line, qsizetype at) {
    qsizetype i = at;
    const auto digits = [&line, &i] {
        const qsizetype from = i;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
            ++i;
        }
        return i > from;
    };
    if (i < line.size() && line[i] == '-') {
        ++i;
    }
    if (!digits()) {
        return 0;
    }
    if (i < line.size() && line[i] == '.') {
        ++i;
        if (!digits()) {
            return 0;
        }
    }
    if (i < line.size() && (line[i] == 'e' || line[i] == 'E')) {
        ++i;
        if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
            ++i;
        }
        if (!digits()) {
            return 0;
        }
    }
    return i - at;
}

// The fields of a JSON object on one line, checked as JSON while they are found in one pass;
// absent when it is not an object of valid JSON or names a wanted field twice. String values are
// given without their quotes, numbers as written.
std::optional<Fields> scan(QByteArrayView line) {
    enum class Next { value, valueOrEnd, key, keyOrEnd, colon, commaOrEnd };
    Fields fields;
    std::string open; // the brackets not closed yet
    Next next = Next::value;
    std::optional<QByteArrayView>* field = nullptr; // the wanted field whose value comes next
    const auto isValue = [&next] { return next == Next::value || next == Next::valueOrEnd; };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            continue;
        }
        if (open.empty() && next != Next::value) {
            return std::nullopt; // something after the object
        }
        if (c == '{' || c == '[') {
            if (!isValue() || (open.empty() && c != '{')) {
                return std::nullopt;
            }
            open.push_back(c);
            next = c == '{' ? Next::keyOrEnd : Next::valueOrEnd;
            field = nullptr;
        } else if (c == '}' || c == ']') {
            const bool object = c == '}';
            if (open.empty() || open.back() != (object ? '{' : '[') ||
                !(next == Next::commaOrEnd ||
                  next == (object ? Next::keyOrEnd : Next::valueOrEnd))) {
                return std::nullopt;
            }
            open.pop_back();
            next = Next::commaOrEnd;
            if (open.empty()) {
                return i + 1 == line.size() ? std::optional<Fields>(fields) : std::nullopt;
            }
        } else if (c == ',') {
            if (next != Next::commaOrEnd) {
                return std::nullopt;
            }
            next = open.back() == '{' ? Next::key : Next::value;
        } else if (c == ':') {
            if (next != Next::colon) {
                return std::nullopt;
            }
            next = Next::value;
        } else if (c == '"') {
            const qsizetype end = stringEnd(line, i);
            if (end < 0) {
                return std::nullopt;
            }
            const QByteArrayView text = line.sliced(i + 1, end - i - 1);
            if (next == Next::key || next == Next::keyOrEnd) {
                field = nullptr;
                if (open.size() == 1) {
                    field = text == "v"            ? &fields.version
                            : text == "start"      ? &fields.start
                            : text == "id"         ? &fields.id
                            : text == "scriptId"   ? &fields.scriptId
                            : text == "recordSize" ? &fields.recordSize
                                                   : nullptr;
                    if (field && field->has_value()) {
                        return std::nullopt;
                    }
                }
                next = Next::colon;
            } else if (isValue()) {
                if (field) {
                    *field = text;
                    field = nullptr;
                }
                next = Next::commaOrEnd;
            } else {
                return std::nullopt;
            }
            i = end;
        } else if (isValue()) {
            qsizetype length = numberLength(line, i);
            for (const QByteArrayView word :
                 {QByteArrayView("true"), QByteArrayView("false"), QByteArrayView("null")}) {
                if (length == 0 && line.sliced(i).startsWith(word)) {
                    length = word.size();
                }
            }
            if (length == 0) {
                return std::nullopt;
            }
            if (field) {
                *field = line.sliced(i, length);
                field = nullptr;
            }
            next = Next::commaOrEnd;
            i += length - 1;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt; // the object is not closed
}

std::optional<qint64> number(const std::optional<QByteArrayView>& text) {
    if (!text || text->isEmpty() || text->size() > 18) {
        return std::nullopt;
    }
    qint64 result = 0;
    for (const char c : *text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        result = result * 10 + (c - '0');
    }
    return result;
}

// A string value the check can compare as it is written: not empty, without an escape.
bool plain(const std::optional<QByteArrayView>& text) {
    return text && !text->isEmpty() && !text->contains('\\');
}

bool blank(QByteArrayView line) {
    for (const char c : line) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') {
            return false;
        }
    }
    return true;
}

} // namespace

bool SettledHistory::isRunId(QByteArrayView text) {
    if (text.size() != 36) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

bool SettledHistory::check(const QString& folder, const QByteArray& index,
                           const RunHistoryStore::Limits& limits) {
    UniqueFd fd(::open(QFile::encodeName(folder).constData(),
                       O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(fd ? ::fdopendir(fd.get()) : nullptr,
                                                  &::closedir);
    if (!dir) {
        return false;
    }
    (void)fd.release(); // closedir closes it
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArrayView name(entry->d_name);
        if (name.contains(".run")) {
            if (entry->d_type != DT_REG) {
                return false; // not a plain record: for the full recovery to judge
            }
            names.append(name.toByteArray());
        }
    }
    QSet<QByteArrayView> records;
    records.reserve(names.size());
    QList<QByteArrayView> tails;
    for (const QByteArray& name : names) {
        const QByteArrayView view(name);
        if (view.endsWith(".run") && isRunId(view.chopped(4))) {
            records.insert(view.chopped(4));
        }
        const qsizetype tail = view.indexOf(".run.tail");
        if (tail > 0) {
            tails.append(view.first(tail));
        }
    }
    for (const QByteArrayView tail : tails) {
        if (!records.contains(tail)) {
            return false;
        }
    }
    QSet<QByteArrayView> indexed;
    indexed.reserve(records.size());
    QHash<QByteArrayView, int> perScript;
    qint64 total = 0;
    const QByteArrayView text(index);
    for (qsizetype begin = 0; begin < text.size();) {
        qsizetype end = text.indexOf('\n', begin);
        if (end < 0) {
            end = text.size();
        }
        const QByteArrayView line = text.sliced(begin, end - begin);
        begin = end + 1;
        if (blank(line)) {
            continue;
        }
        const std::optional<Fields> fields = scan(line);
        if (!fields || number(fields->version) != RunSummary::formatVersion ||
            !number(fields->start) || !plain(fields->id) || !plain(fields->scriptId)) {
            return false;
        }
        const QByteArrayView id = *fields->id;
        const std::optional<qint64> size = number(fields->recordSize);
        if (!size || !records.contains(id) || indexed.contains(id)) {
            return false;
        }
        indexed.insert(id);
        const int count = ++perScript[*fields->scriptId];
        total += *size;
        if ((limits.runsPerScript > 0 && count > limits.runsPerScript) ||
            (limits.totalBytes > 0 && total > limits.totalBytes)) {
            return false;
        }
    }
    return indexed.size() == records.size();
}
