/*
 * Turns stored modifier flags and a recorded key text into names joined with "+": control and
 * shift with "k" give "Ctrl+Shift+K".
 */
#include "HotKeyText.h"

#include "ModifierFlags.h"

#include <QStringList>
#include <array>

namespace {

struct SymbolName {
    char16_t symbol;
    const char* name;
};

// The keys that the recorder writes as a symbol.
constexpr std::array<SymbolName, 15> symbolNames{{
    {u'\u21A9', "Return"},
    {u'\u2305', "Enter"},
    {u'\u21E5', "Tab"},
    {u'\u2423', "Space"},
    {u'\u232B', "BackSpace"},
    {u'\u2326', "Delete"},
    {u'\u238B', "Escape"},
    {u'\u2196', "Home"},
    {u'\u2198', "End"},
    {u'\u21DE', "Page_Up"},
    {u'\u21DF', "Page_Down"},
    {u'\u2190', "Left"},
    {u'\u2192', "Right"},
    {u'\u2191', "Up"},
    {u'\u2193', "Down"},
}};

QString keyName(const QString& key) {
    // Each symbol in the table is one UTF-16 unit, so a longer text such as "F5" skips the search.
    // A single character without an entry, such as "k", ends up in upper case too.
    if (key.size() == 1) {
        for (const SymbolName& entry : symbolNames) {
            if (key.at(0) == QChar(entry.symbol)) {
                return QString::fromLatin1(entry.name);
            }
        }
    }
    return key.toUpper();
}

} // namespace

QString HotKeyText::of(std::uint64_t modifiers, const QString& key) {
    // Modifiers alone give an empty text, not a "Ctrl+Alt" without a key.
    if (key.isEmpty()) {
        return {};
    }
    QStringList parts;
    // The order of these tests is the order in the text; flags other than these four are ignored.
    if (modifiers & ModifierFlags::control) {
        parts << QStringLiteral("Ctrl");
    }
    if (modifiers & ModifierFlags::option) {
        parts << QStringLiteral("Alt");
    }
    if (modifiers & ModifierFlags::shift) {
        parts << QStringLiteral("Shift");
    }
    if (modifiers & ModifierFlags::command) {
        parts << QStringLiteral("Super");
    }
    parts << keyName(key);
    return parts.join(QLatin1Char('+'));
}
