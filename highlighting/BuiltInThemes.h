#pragma once

#include "ThemeAttributes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The 90 themes compiled into the program, by name.
class BuiltInThemes {
public:
    BuiltInThemes() = delete;

    // Theme name to JSON document; built once on first use and shared.
    static const QHash<QString, QByteArray>& all();
    // The theme names, in no particular order (callers sort them for display).
    static QStringList names();
    // Reads the named theme (exact, case-sensitive name); nothing for an unknown name. A
    // document that does not read is logged and gives nothing. Read anew on every call.
    static std::optional<ThemeAttributes> theme(const QString& name);
};
