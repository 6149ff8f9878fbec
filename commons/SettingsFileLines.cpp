/*
 * Edits INI text one line at a time. encode() lets QSettings write a single key to a scratch file
 * and takes the section, key and line from the result, so the escaping is QSettings' own.
 * withKey() then splices that line into the real file's bytes or drops the key's lines. Both
 * recognise lines through headerOf() and keyOf(), which trim only a copy for comparison.
 */
#include "SettingsFileLines.h"

#include <QFile>
#include <QList>
#include <QSettings>
#include <QTemporaryDir>

namespace SettingsFileLines {

namespace {

const QByteArray general = "General";

// The section a header line opens, or nothing when the line is no header.
std::optional<QByteArray> headerOf(const QByteArray& line) {
    const QByteArray trimmed = line.trimmed();
    if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
        return trimmed.mid(1, trimmed.size() - 2);
    }
    return std::nullopt;
}

// The trimmed text left of the first '=': " width = 10" gives "width". Comments, lines without '='
// and lines such as "=5" give an empty key.
QByteArray keyOf(const QByteArray& line) {
    const QByteArray trimmed = line.trimmed();
    if (trimmed.startsWith(';') || trimmed.startsWith('#')) {
        return {};
    }
    const qsizetype equals = trimmed.indexOf('=');
    return equals > 0 ? trimmed.left(equals).trimmed() : QByteArray();
}

} // namespace

std::optional<Line> encode(const QString& key, const QVariant& value,
                           const QString& scratchFolder) {
    QTemporaryDir scratch(scratchFolder + QStringLiteral("/.settings-XXXXXX"));
    if (!scratch.isValid()) {
        return std::nullopt;
    }
    // The inner block destroys the QSettings object before the file is read. For "window/width"
    // the file holds the header "[window]" and a line with the key "width".
    const QString file = scratch.filePath(QStringLiteral("line.conf"));
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            return std::nullopt;
        }
    }
    QFile written(file);
    if (!written.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    Line line;
    for (const QByteArray& text : written.readAll().split('\n')) {
        if (const auto header = headerOf(text)) {
            line.section = *header;
        } else if (!keyOf(text).isEmpty()) {
            line.key = keyOf(text);
            line.text = text;
        }
    }
    if (line.key.isEmpty()) {
        return std::nullopt;
    }
    if (line.section.isEmpty()) {
        line.section = general;
    }
    return line;
}

QByteArray withKey(const QByteArray& file, const QByteArray& section, const QByteArray& key,
                   const std::optional<QByteArray>& line) {
    QList<QByteArray> lines = file.split('\n');
    // split() gives an empty last element after a final line break, and a single one for an empty
    // file; it is no line, so it goes, and the break is added back at the end.
    const bool endsWithBreak = file.isEmpty() || file.endsWith('\n');
    if (endsWithBreak) {
        lines.removeLast();
    }
    // Lines before any header belong to General, as QSettings reads them.
    QByteArray current = general;
    qsizetype sectionEnd = -1; // just past the section's last line: where a new key goes
    bool placed = false;
    QList<QByteArray> out;
    for (const QByteArray& text : std::as_const(lines)) {
        if (const auto header = headerOf(text)) {
            current = *header;
            out.append(text);
            if (current == section) {
                sectionEnd = out.size();
            }
            continue;
        }
        const bool ours = current == section;
        // The first match is replaced in its place; further duplicates are dropped, as are all
        // matches when there is no `line`.
        if (ours && keyOf(text) == key) {
            if (line && !placed) {
                out.append(*line);
                placed = true;
            }
            sectionEnd = out.size();
            continue;
        }
        out.append(text);
        // Blank lines do not move the end, so a new key lands before the gap that precedes the
        // next header: in "[A]", "x=1", "", "[B]" it is inserted at index 2.
        if (ours && !text.trimmed().isEmpty()) {
            sectionEnd = out.size();
        }
    }
    bool atEnd = false;
    if (line && !placed) {
        if (sectionEnd >= 0) {
            out.insert(sectionEnd, *line);
            atEnd = sectionEnd == out.size() - 1;
        } else if (section == general) {
            // First, where QSettings writes it.
            out.insert(0, '[' + section + ']');
            out.insert(1, *line);
            if (out.size() > 2) {
                out.insert(2, QByteArray());
            }
            atEnd = out.size() == 2;
        } else {
            if (!out.isEmpty() && !out.last().trimmed().isEmpty()) {
                out.append(QByteArray());
            }
            out.append('[' + section + ']');
            out.append(*line);
            atEnd = true;
        }
    }
    QByteArray result = out.join('\n');
    // A file without a final line break stays so, unless the new line became its last one.
    if (!out.isEmpty() && (endsWithBreak || atEnd)) {
        result.append('\n');
    }
    return result;
}

} // namespace SettingsFileLines
