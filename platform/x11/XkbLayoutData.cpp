/*
 * Turns a virtual key code plus modifier flags into the text that one layout of an xkbcommon
 * keymap produces. translate maps the code to an X11 keycode, loads the modifiers into the shared
 * xkb_state, then reads the key's symbol and text from it, with deadKeyText as the fallback for
 * symbols without text. Each translation overwrites the modifiers of the one before, so calls on
 * one object must not run in parallel, even though translate is const.
 */
#include "XkbLayoutData.h"

#include "VirtualKeyCodes.h"

#include <array>
#include <xkbcommon/xkbcommon.h>

namespace {

std::uint32_t maskOf(std::uint32_t index) {
    // A modifier the keymap lacks gives 0 and so adds nothing to a mask; the bound of 32 keeps the
    // shift within the type. Index 2 gives 4.
    return index == XKB_MOD_INVALID || index >= 32 ? 0 : (1u << index);
}

} // namespace

// Members are initialised in the order the class declares them, so map has to stay declared ahead
// of state and the indices, which are computed from it.
XkbLayoutData::XkbLayoutData(xkb_keymap* keymap, std::uint32_t layoutIndex)
    : map(xkb_keymap_ref(keymap)), layout(layoutIndex), state(xkb_state_new(map)),
      shiftIndex(xkb_keymap_mod_get_index(map, XKB_MOD_NAME_SHIFT)),
      controlIndex(xkb_keymap_mod_get_index(map, XKB_MOD_NAME_CTRL)),
      altIndex(xkb_keymap_mod_get_index(map, XKB_MOD_NAME_ALT)),
      logoIndex(xkb_keymap_mod_get_index(map, XKB_MOD_NAME_LOGO)),
      numIndex(xkb_keymap_mod_get_index(map, XKB_MOD_NAME_NUM)) {}

XkbLayoutData::~XkbLayoutData() {
    // A state that could not be created is null, which xkb_state_unref accepts.
    xkb_state_unref(state);
    xkb_keymap_unref(map);
}

QString XkbLayoutData::name() const {
    const char* text = xkb_keymap_layout_get_name(map, layout);
    return text ? QString::fromUtf8(text) : QString();
}

std::optional<QString> XkbLayoutData::translate(std::uint16_t keyCode,
                                                std::uint32_t modifierKeyState) const {
    const auto x11Code = VirtualKeyCodes::x11KeyCode(keyCode);
    if (!x11Code || !state) {
        return std::nullopt;
    }
    const xkb_keycode_t code = *x11Code;
    // A keycode the keymap does not cover is turned away before the state is touched.
    if (code < xkb_keymap_min_keycode(map) || code > xkb_keymap_max_keycode(map) ||
        xkb_keymap_num_layouts_for_key(map, code) == 0) {
        return std::nullopt;
    }
    // Other bits of modifierKeyState are ignored. With Shift at index 0 and Control at index 2,
    // both flags together give 1 | 4 = 5.
    std::uint32_t depressed = 0;
    if (modifierKeyState & shiftState) {
        depressed |= maskOf(shiftIndex);
    }
    if (modifierKeyState & controlState) {
        depressed |= maskOf(controlIndex);
    }
    if (modifierKeyState & optionState) {
        depressed |= maskOf(altIndex);
    }
    if (modifierKeyState & commandState) {
        depressed |= maskOf(logoIndex);
    }
    // Keypad keys read as digits, as they are labelled.
    xkb_state_update_mask(state, depressed, 0, maskOf(numIndex), 0, 0, layout);
    // The layout was set as the locked group with the other two group arguments 0, so it alone
    // selects the group read here.
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state, code);
    if (keysym == XKB_KEY_NoSymbol) {
        return std::nullopt;
    }
    std::array<char, 64> buffer{};
    const int length = xkb_state_key_get_utf8(state, code, buffer.data(), buffer.size());
    // A symbol that has no text and is no dead key, such as Shift itself, ends as an empty string,
    // not as nullopt.
    if (length <= 0) {
        return deadKeyText(keysym);
    }
    // The length is what the full text needs, even when it was cut to fit, so it is capped at the
    // 63 bytes that precede the terminator.
    return QString::fromUtf8(buffer.data(), std::min<int>(length, int(buffer.size()) - 1));
}

QString XkbLayoutData::deadKeyText(std::uint32_t keysym) {
    struct Dead {
        xkb_keysym_t keysym;
        char16_t text;
    };
    // The size must equal the number of rows: a larger one would add zeroed entries, which match
    // XKB_KEY_NoSymbol.
    static constexpr std::array<Dead, 20> table = {{
        {XKB_KEY_dead_grave, u'`'},           {XKB_KEY_dead_acute, u'\u00B4'},
        {XKB_KEY_dead_circumflex, u'^'},      {XKB_KEY_dead_tilde, u'~'},
        {XKB_KEY_dead_macron, u'\u00AF'},     {XKB_KEY_dead_breve, u'\u02D8'},
        {XKB_KEY_dead_abovedot, u'\u02D9'},   {XKB_KEY_dead_diaeresis, u'\u00A8'},
        {XKB_KEY_dead_abovering, u'\u02DA'},  {XKB_KEY_dead_doubleacute, u'\u02DD'},
        {XKB_KEY_dead_caron, u'\u02C7'},      {XKB_KEY_dead_cedilla, u'\u00B8'},
        {XKB_KEY_dead_ogonek, u'\u02DB'},     {XKB_KEY_dead_iota, u'\u037A'},
        {XKB_KEY_dead_belowdot, u'.'},        {XKB_KEY_dead_hook, u'\u02C0'},
        {XKB_KEY_dead_horn, u'\u031B'},       {XKB_KEY_dead_stroke, u'/'},
        {XKB_KEY_dead_abovecomma, u'\u02BC'}, {XKB_KEY_dead_greek, u'\u00B5'},
    }};
    for (const auto& dead : table) {
        if (dead.keysym == keysym) {
            return QString(QChar(dead.text));
        }
    }
    return QString();
}
