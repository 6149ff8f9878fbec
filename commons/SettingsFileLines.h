#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

// Changes one key of an INI settings file and leaves every other line as it is, byte for byte.
// QSettings rewrites the whole file when it writes one key, and writes back what it read in its
// own form: a text with a comma that it read as a list ("/home/me/a,b") becomes "a, b".
namespace SettingsFileLines {

// One key as QSettings writes it: its section ("General" for a key without a group) and its line.
struct Line {
    QByteArray section;
    QByteArray key;  // as written left of the '='
    QByteArray text; // the whole line, without its line break
};

// The line QSettings writes for `key` = `value` (made in a scratch file in `scratchFolder`);
// nothing when that could not be done.
std::optional<Line> encode(const QString& key, const QVariant& value, const QString& scratchFolder);

// `file` with the key's line(s) in `section` replaced by `line`, or, without `line`, removed. A
// key that is not there yet is added at the end of its section (a new section at the end).
QByteArray withKey(const QByteArray& file, const QByteArray& section, const QByteArray& key,
                   const std::optional<QByteArray>& line);

} // namespace SettingsFileLines
