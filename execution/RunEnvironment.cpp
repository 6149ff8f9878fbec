/*
 * Builds the variables a run starts with. A map is copied from the process environment or its
 * replacement, edited by the script's lines, then flattened into entries. The replacement is
 * shared by the whole process and has no lock, so it must be set before the runs that should see
 * it.
 */
#include "RunEnvironment.h"

#include "ScriptOptions.h"

extern char** environ;

namespace {

bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9');
}

// A set but empty map still counts as a replacement: runs then inherit no variables at all.
std::optional<std::map<QByteArray, QByteArray>>& replacement() {
    static std::optional<std::map<QByteArray, QByteArray>> variables;
    return variables;
}

} // namespace

RunEnvironment::RunEnvironment(std::map<QByteArray, QByteArray> values)
    : variables(std::move(values)) {}

void RunEnvironment::setInherited(std::optional<std::map<QByteArray, QByteArray>> variables) {
    replacement() = std::move(variables);
}

RunEnvironment RunEnvironment::inherited() {
    if (replacement()) {
        // Copied, so that one run's changes never reach the replacement other runs start from.
        return RunEnvironment(*replacement());
    }
    std::map<QByteArray, QByteArray> values;
    for (char** entry = environ; entry && *entry; ++entry) {
        const QByteArray text(*entry);
        const qsizetype equals = text.indexOf('=');
        // Skips entries without "=" or with an empty name. The split is at the first "=", so
        // "A=b=c" gives A the value "b=c".
        if (equals > 0) {
            values.emplace(text.left(equals), text.mid(equals + 1));
        }
    }
    return RunEnvironment(std::move(values));
}

std::optional<QString> RunEnvironment::apply(const QStringList& lines) {
    // All lines are checked before the first change, which is what keeps a refused list from being
    // half applied.
    const QStringList errors = ScriptOptions::environmentErrors(lines);
    if (!errors.isEmpty()) {
        return errors.first();
    }
    // Expansion reads what was inherited, never what an earlier line set.
    const std::map<QByteArray, QByteArray> from = variables;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1String("unset "))) {
            variables.erase(line.mid(6).trimmed().toLocal8Bit());
            continue;
        }
        // The value is taken as written after "=" (leading blanks of the line aside).
        const QString kept = raw.mid(raw.indexOf(QLatin1Char('=')) + 1);
        // The name is trimmed but the value is not: "A = b" sets A to " b".
        const QByteArray name = line.left(line.indexOf(QLatin1Char('='))).trimmed().toLocal8Bit();
        // With A inherited as "1", the lines "A=2" and "B=$A" give B the value "1". A repeated
        // name keeps its last line.
        variables[name] = expand(kept.toLocal8Bit(), from);
    }
    return std::nullopt;
}

std::optional<QByteArray> RunEnvironment::value(const QByteArray& name) const {
    const auto found = variables.find(name);
    return found == variables.end() ? std::nullopt : std::optional<QByteArray>(found->second);
}

std::vector<QByteArray> RunEnvironment::entries() const {
    std::vector<QByteArray> list;
    list.reserve(variables.size());
    for (const auto& [name, value] : variables) {
        list.push_back(name + '=' + value);
    }
    return list;
}

QByteArray RunEnvironment::expand(const QByteArray& text,
                                  const std::map<QByteArray, QByteArray>& from) {
    QByteArray out;
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text.at(i);
        if (c != '$' || i + 1 >= text.size()) {
            out += c;
            ++i;
            continue;
        }
        qsizetype start = i + 1;
        qsizetype end = start;
        bool braced = false;
        if (text.at(start) == '{') {
            braced = true;
            ++start;
            end = start;
        }
        if (end < text.size() && isNameStart(text.at(end))) {
            ++end;
            while (end < text.size() && isNameChar(text.at(end))) {
                ++end;
            }
        }
        // Catches "$5", "${}" and an unclosed "${A". Only the "$" is consumed, so what follows is
        // scanned again as ordinary text, and in "$$A" the second "$" still expands.
        if (end == start || (braced && (end >= text.size() || text.at(end) != '}'))) {
            out += c; // not a reference: the "$" stays
            ++i;
            continue;
        }
        const auto found = from.find(text.mid(start, end - start));
        if (found != from.end()) {
            // The value goes straight to the output and is not scanned again, so a "$" inside it
            // stays literal and values that name each other cannot loop.
            out += found->second;
        }
        // Steps past the closing brace: in "${A}b" `end` is 3, and scanning resumes at 4, the "b".
        i = braced ? end + 1 : end;
    }
    return out;
}
