/*
 * Compiles a single keymap during construction and keeps its first layout as the data handed to
 * callers. Both constructors end in compile, which creates the context and then the keymap; when
 * either fails, data stays null and currentLayoutData answers null. The default constructor first
 * decides where the names come from, reading the keyboard file only if the environment names no
 * layout.
 */
#include "XkbRulesKeymapBackend.h"

#include "XkbLayoutData.h"

#include <QFile>
#include <QRegularExpression>
#include <xkbcommon/xkbcommon.h>

XkbRulesKeymapBackend::XkbRulesKeymapBackend() {
    // The environment's XKB_DEFAULT_* names win, as in every xkbcommon program.
    if (qEnvironmentVariableIsSet("XKB_DEFAULT_LAYOUT")) {
        // Null names leave every setting to xkbcommon, which reads the environment variables
        // itself.
        compile(nullptr);
        return;
    }
    const Names names = readDefaultKeyboardFile(QStringLiteral("/etc/default/keyboard"));
    // Without a layout in the file, its model, variant and options are dropped too.
    compile(names.layout.isEmpty() ? nullptr : &names);
}

XkbRulesKeymapBackend::XkbRulesKeymapBackend(const Names& names) {
    compile(&names);
}

XkbRulesKeymapBackend::~XkbRulesKeymapBackend() {
    data.reset();
    if (context) {
        xkb_context_unref(context);
    }
}

void XkbRulesKeymapBackend::compile(const Names* names) {
    context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context) {
        return;
    }
    xkb_keymap* keymap = nullptr;
    if (names) {
        // These byte arrays must live until the keymap is compiled, since ruleNames only points
        // into them.
        const QByteArray rules = names->rules.toUtf8(), model = names->model.toUtf8(),
                         layout = names->layout.toUtf8(), variant = names->variant.toUtf8(),
                         options = names->options.toUtf8();
        // An empty name is passed as null, which leaves the choice to xkbcommon. The keyboard file
        // never sets rules, so they take this path.
        auto orNull = [](const QByteArray& text) { return text.isEmpty() ? nullptr : text.data(); };
        const xkb_rule_names ruleNames{orNull(rules), orNull(model), orNull(layout),
                                       orNull(variant), orNull(options)};
        keymap = xkb_keymap_new_from_names(context, &ruleNames, XKB_KEYMAP_COMPILE_NO_FLAGS);
    } else {
        keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    if (keymap) {
        data = std::make_shared<XkbLayoutData>(keymap, 0);
        // XkbLayoutData holds its own reference by now, so the one from compiling is given back.
        // Index 0 picks the first layout: "us" out of "us,de".
        xkb_keymap_unref(keymap);
    }
}

XkbRulesKeymapBackend::Names XkbRulesKeymapBackend::readDefaultKeyboardFile(const QString& path) {
    Names names;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return names;
    }
    // The value stops at a quote or a hash: XKBLAYOUT="us,de" yields us,de, and XKBMODEL=pc105 #
    // desk yields pc105 once trimmed. A commented-out line does not match, as only blanks may
    // precede the key. If a key occurs twice, the later line wins.
    static const QRegularExpression line(
        QStringLiteral(R"re(^\s*(XKBMODEL|XKBLAYOUT|XKBVARIANT|XKBOPTIONS)\s*=\s*"?([^"#]*)"?)re"));
    while (!file.atEnd()) {
        const auto match = line.match(QString::fromUtf8(file.readLine()).trimmed());
        if (!match.hasMatch()) {
            continue;
        }
        const QString key = match.captured(1);
        const QString value = match.captured(2).trimmed();
        if (key == QLatin1String("XKBMODEL")) {
            names.model = value;
        } else if (key == QLatin1String("XKBLAYOUT")) {
            names.layout = value;
        } else if (key == QLatin1String("XKBVARIANT")) {
            names.variant = value;
        } else {
            names.options = value;
        }
    }
    return names;
}
