#include "PortalTrigger.h"

#include "ModifierFlags.h"

#include <QStringList>
#include <array>
#include <xkbcommon/xkbcommon.h>

namespace {

struct KeyName {
    const char* name; // XKB keysym name on a US layout, null: no key
    bool character;   // the symbol depends on the layout
};

// Index: virtual key code 0...127 (the order of VirtualKeyCodes::evdevTable).
constexpr std::array<KeyName, 128> keyNames = {{
    // 0x00 A S D F H G Z X
    {"a", true},
    {"s", true},
    {"d", true},
    {"f", true},
    {"h", true},
    {"g", true},
    {"z", true},
    {"x", true},
    // 0x08 C V section(ISO key) B Q W E R
    {"c", true},
    {"v", true},
    {"less", true},
    {"b", true},
    {"q", true},
    {"w", true},
    {"e", true},
    {"r", true},
    // 0x10 Y T 1 2 3 4 6 5
    {"y", true},
    {"t", true},
    {"1", true},
    {"2", true},
    {"3", true},
    {"4", true},
    {"6", true},
    {"5", true},
    // 0x18 = 9 7 - 8 0 ] O
    {"equal", true},
    {"9", true},
    {"7", true},
    {"minus", true},
    {"8", true},
    {"0", true},
    {"bracketright", true},
    {"o", true},
    // 0x20 U [ I P Return L J '
    {"u", true},
    {"bracketleft", true},
    {"i", true},
    {"p", true},
    {"Return", false},
    {"l", true},
    {"j", true},
    {"apostrophe", true},
    // 0x28 K ; \ , / N M .
    {"k", true},
    {"semicolon", true},
    {"backslash", true},
    {"comma", true},
    {"slash", true},
    {"n", true},
    {"m", true},
    {"period", true},
    // 0x30 Tab Space ` Delete(backspace) - Escape RCommand Command
    {"Tab", false},
    {"space", false},
    {"grave", true},
    {"BackSpace", false},
    {nullptr, false},
    {"Escape", false},
    {"Super_R", false},
    {"Super_L", false},
    // 0x38 Shift CapsLock Option Control RShift ROption RControl fn
    {"Shift_L", false},
    {"Caps_Lock", false},
    {"Alt_L", false},
    {"Control_L", false},
    {"Shift_R", false},
    {"Alt_R", false},
    {"Control_R", false},
    {nullptr, false},
    // 0x40 F17 KP. - KP* - KP+ - Clear(the Num Lock key of a PC)
    {"F17", false},
    {"KP_Decimal", false},
    {nullptr, false},
    {"KP_Multiply", false},
    {nullptr, false},
    {"KP_Add", false},
    {nullptr, false},
    {"Num_Lock", false},
    // 0x48 VolumeUp VolumeDown Mute KP/ KPEnter - KP- F18
    {"XF86AudioRaiseVolume", false},
    {"XF86AudioLowerVolume", false},
    {"XF86AudioMute", false},
    {"KP_Divide", false},
    {"KP_Enter", false},
    {nullptr, false},
    {"KP_Subtract", false},
    {"F18", false},
    // 0x50 F19 KP= KP0 KP1 KP2 KP3 KP4 KP5
    {"F19", false},
    {"KP_Equal", false},
    {"KP_0", false},
    {"KP_1", false},
    {"KP_2", false},
    {"KP_3", false},
    {"KP_4", false},
    {"KP_5", false},
    // 0x58 KP6 KP7 F20 KP8 KP9 Yen Ro KPComma
    {"KP_6", false},
    {"KP_7", false},
    {"F20", false},
    {"KP_8", false},
    {"KP_9", false},
    {"yen", true},
    {"backslash", true},
    {"KP_Separator", false},
    // 0x60 F5 F6 F7 F3 F8 F9 Eisu F11
    {"F5", false},
    {"F6", false},
    {"F7", false},
    {"F3", false},
    {"F8", false},
    {"F9", false},
    {"Muhenkan", false},
    {"F11", false},
    // 0x68 Kana F13 F16 F14 - F10 Menu F12
    {"Henkan", false},
    {"F13", false},
    {"F16", false},
    {"F14", false},
    {nullptr, false},
    {"F10", false},
    {"Menu", false},
    {"F12", false},
    // 0x70 - F15 Help(Insert on a PC) Home PageUp ForwardDelete F4 End
    {nullptr, false},
    {"F15", false},
    {"Insert", false},
    {"Home", false},
    {"Prior", false},
    {"Delete", false},
    {"F4", false},
    {"End", false},
    // 0x78 F2 PageDown F1 Left Right Down Up -
    {"F2", false},
    {"Next", false},
    {"F1", false},
    {"Left", false},
    {"Right", false},
    {"Down", false},
    {"Up", false},
    {nullptr, false},
}};

// The keysym name of a one-character key text, empty when it is none.
QString characterKeysymName(const QString& keyText) {
    const QList<uint> codePoints = keyText.toLower().toUcs4();
    if (codePoints.size() != 1 || !QChar::isPrint(codePoints.front()) ||
        QChar::isSpace(codePoints.front())) {
        return {};
    }
    const xkb_keysym_t keysym = xkb_utf32_to_keysym(codePoints.front());
    if (keysym == XKB_KEY_NoSymbol) {
        return {};
    }
    char name[64] = {};
    if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0) {
        return {};
    }
    return QString::fromLatin1(name);
}

} // namespace

namespace PortalTrigger {

QString keysymName(std::uint16_t keyCode) {
    if (keyCode >= keyNames.size() || !keyNames[keyCode].name) {
        return {};
    }
    return QString::fromLatin1(keyNames[keyCode].name);
}

QString fromKey(std::uint16_t keyCode, std::uint32_t modifierMask, const QString& keyText) {
    QString key = keysymName(keyCode);
    if (key.isEmpty()) {
        return {};
    }
    if (keyNames[keyCode].character) {
        if (const QString fromText = characterKeysymName(keyText); !fromText.isEmpty()) {
            key = fromText;
        }
    }
    QStringList parts;
    if (modifierMask & ModifierFlags::controlKey) {
        parts << QStringLiteral("CTRL");
    }
    if (modifierMask & ModifierFlags::optionKey) {
        parts << QStringLiteral("ALT");
    }
    if (modifierMask & ModifierFlags::shiftKey) {
        parts << QStringLiteral("SHIFT");
    }
    if (modifierMask & ModifierFlags::cmdKey) {
        parts << QStringLiteral("LOGO");
    }
    parts << key;
    return parts.join(QLatin1Char('+'));
}

} // namespace PortalTrigger
