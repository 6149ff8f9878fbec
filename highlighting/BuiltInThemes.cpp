#include "BuiltInThemes.h"

#include "AppLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Outside any namespace: the resource's registration function is declared at global scope.
static void loadThemeResources() {
    // The documents live in a resource of this static library; it must be registered by hand.
    Q_INIT_RESOURCE(themes);
}

const QHash<QString, QByteArray>& BuiltInThemes::all() {
    static const QHash<QString, QByteArray> table = [] {
        loadThemeResources();
        QHash<QString, QByteArray> result;
        const QDir folder(QStringLiteral(":/themes"));
        const QStringList files =
            folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        for (const QString& fileName : files) {
            QFile file(folder.filePath(fileName));
            if (file.open(QIODevice::ReadOnly)) {
                result.insert(QFileInfo(fileName).completeBaseName(), file.readAll());
            }
        }
        return result;
    }();
    return table;
}

QStringList BuiltInThemes::names() {
    return all().keys();
}

std::optional<ThemeAttributes> BuiltInThemes::theme(const QString& name) {
    const auto& table = all();
    const auto found = table.constFind(name);
    if (found == table.constEnd()) {
        return std::nullopt;
    }
    AppError error;
    auto theme = ThemeAttributes::fromJSON(found.value(), &error);
    if (!theme) {
        AppLogger::error(error, "subscript(_:)", 53);
        return std::nullopt;
    }
    return theme;
}
