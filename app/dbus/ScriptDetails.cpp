/*
 * Turns scripts into flat records of plain strings and one flag, and carries those records through
 * a QVariantMap and back. Building a list takes two lookups for each script: its hot key from the
 * registered bindings, and the path its bookmark resolves to now. toMap() and fromMap() must agree
 * on the key strings, because a key changed on one side only reads back as empty without an error.
 */
#include "ScriptDetails.h"

#include "Bookmark.h"
#include "HotKeyText.h"

namespace {

// Bindings are searched in order and the first with this id wins; later ones for the same script
// are not shown.
QString hotKeyOf(const QString& id, const std::vector<RegisteredHotKey>& hotKeys) {
    for (const RegisteredHotKey& binding : hotKeys) {
        if (binding.id == id) {
            return HotKeyText::of(binding.modifiers, binding.key);
        }
    }
    return {};
}

QString linkedPathOf(const Script& script) {
    if (!script.isLinked()) {
        return {};
    }
    // A link that cannot be resolved gives an empty path, just as an unlinked script does.
    const std::optional<Bookmark::Resolution> resolved = Bookmark::resolve(script.bookmark());
    return resolved ? resolved->path : QString();
}

} // namespace

QList<ScriptDetails> ScriptDetails::of(const QList<ScriptPtr>& scripts,
                                       const std::vector<RegisteredHotKey>& hotKeys) {
    QList<ScriptDetails> list;
    list.reserve(scripts.size());
    for (const ScriptPtr& script : scripts) {
        list.append({script->id(), script->name(), script->category(), script->language(),
                     script->builtIn(), hotKeyOf(script->id(), hotKeys), linkedPathOf(*script)});
    }
    return list;
}

QVariantMap ScriptDetails::toMap() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("category"), category},
            {QStringLiteral("language"), language},
            {QStringLiteral("builtIn"), builtIn},
            {QStringLiteral("hotKey"), hotKey},
            {QStringLiteral("linkedFile"), linkedFile}};
}

ScriptDetails ScriptDetails::fromMap(const QVariantMap& map) {
    const auto text = [&map](const char* key) {
        const QVariant value = map.value(QLatin1String(key));
        // The type is checked, not converted: a number 5 under "name" gives an empty name, not
        // "5". A missing key yields an invalid QVariant and fails the same test.
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    const QVariant builtIn = map.value(QStringLiteral("builtIn"));
    return {text("id"),
            text("name"),
            text("category"),
            text("language"),
            builtIn.typeId() == QMetaType::Bool && builtIn.toBool(),
            text("hotKey"),
            text("linkedFile")};
}
