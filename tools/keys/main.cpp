// tarnwick-keys: shows how the current keyboard layout maps key texts to key codes, so that a
// user can see why a hot key does not register on their layout.
//
//   tarnwick-keys                      the key-code mapping as a JSON object
//   tarnwick-keys 0 0:shift 36:0x100000  also the key text of each key code (with modifiers)

#include "AppLogger.h"
#include "HotKeyPlatform.h"
#include "KeyboardLayout.h"
#include "ModifierFlags.h"

#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

namespace {

void usage(FILE* out) {
    std::fputs("usage: tarnwick-keys [KEYCODE[:MODIFIERS]]...\n"
               "Prints the key-code mapping of the current keyboard layout (key text to virtual\n"
               "key code) as a JSON object, with the layout's name; for each KEYCODE (0-127) also\n"
               "the key text it gives. MODIFIERS is a raw flag value (decimal or 0x hex) or names\n"
               "joined by '+': shift, control, option (Alt), command (Super).\n",
               out);
}

std::optional<std::uint64_t> parseModifiers(const QString& text) {
    bool ok = false;
    const std::uint64_t raw = text.toULongLong(&ok, 0);
    if (ok) {
        return raw;
    }
    std::uint64_t flags = 0;
    for (const QString& name : text.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        const QString word = name.trimmed().toLower();
        if (word == QLatin1String("shift")) {
            flags |= ModifierFlags::shift;
        } else if (word == QLatin1String("control") || word == QLatin1String("ctrl")) {
            flags |= ModifierFlags::control;
        } else if (word == QLatin1String("option") || word == QLatin1String("alt")) {
            flags |= ModifierFlags::option;
        } else if (word == QLatin1String("command") || word == QLatin1String("super")) {
            flags |= ModifierFlags::command;
        } else {
            return std::nullopt;
        }
    }
    return flags;
}

} // namespace

int main(int argc, char** argv) {
    // Without any display the keymap still comes from the keyboard settings.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    AppLogger::setLevel(LogLevel::error);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.contains(QStringLiteral("-h")) || arguments.contains(QStringLiteral("--help"))) {
        usage(stdout);
        return 0;
    }

    KeyboardLayout::setSharedBackend(HotKeyPlatform::makeKeymapBackend());
    auto& layout = KeyboardLayout::shared();
    nlohmann::ordered_json output;
    output["layout"] = layout.currentLayoutName().toStdString();
    output["platform"] = QGuiApplication::platformName().toStdString();
    // Listed by key code, the order of the keyboard, not of the texts.
    std::vector<std::pair<std::uint16_t, QString>> byCode;
    for (const auto& [text, code] : layout.keyCodesMapping()) {
        byCode.emplace_back(code, text);
    }
    std::sort(byCode.begin(), byCode.end());
    nlohmann::ordered_json mapping = nlohmann::ordered_json::object();
    for (const auto& [code, text] : byCode) {
        mapping[text.toStdString()] = code;
    }
    output["keyCodesMapping"] = mapping;

    if (!arguments.isEmpty()) {
        nlohmann::ordered_json keyStrings = nlohmann::ordered_json::array();
        for (const QString& argument : arguments) {
            const QString codeText = argument.section(QLatin1Char(':'), 0, 0);
            const QString modifierText = argument.section(QLatin1Char(':'), 1);
            bool ok = false;
            const uint code = codeText.toUInt(&ok, 0);
            const auto modifiers = modifierText.isEmpty() ? std::optional<std::uint64_t>(0)
                                                          : parseModifiers(modifierText);
            if (!ok || code > 0xFFFF || !modifiers) {
                std::fprintf(stderr, "tarnwick-keys: not a key code with modifiers: %s\n",
                             qPrintable(argument));
                usage(stderr);
                return 2;
            }
            nlohmann::ordered_json entry;
            entry["keyCode"] = code;
            entry["modifiers"] = *modifiers;
            const auto text = layout.keyString(static_cast<std::uint16_t>(code), *modifiers);
            entry["keyString"] = text ? nlohmann::ordered_json(text->toStdString()) : nullptr;
            // A hot key registers by the text's code in the mapping: another key that gives the
            // same text first, or no entry at all, explains a combination that does not work.
            if (text) {
                const auto mapped = layout.keyCode(*text);
                entry["registersAs"] = mapped ? nlohmann::ordered_json(*mapped) : nullptr;
            }
            keyStrings.push_back(entry);
        }
        output["keyStrings"] = keyStrings;
    }
    std::puts(output.dump(2).c_str());
    return 0;
}
