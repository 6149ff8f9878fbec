#pragma once

#include "Published.h"
#include "Script.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <optional>

using ScriptList = QList<ScriptPtr>;
using BuiltInIDs = QMap<QString, QMap<QString, QString>>;

// The library: one ordered, published list of records, loaded from and saved to "Tarnwick.json".
class ScriptsManager {
public:
    static ScriptsManager& shared();

    ScriptsManager() = default;
    ScriptsManager(const ScriptsManager&) = delete;
    ScriptsManager& operator=(const ScriptsManager&) = delete;

    Published<ScriptList> scripts;

    QStringList categories() const;
    ScriptPtr addNewScript();
    void insert(const ScriptList& records, int index);
    void loadScripts(bool removing);
    void saveScripts();
    std::optional<BuiltInIDs> loadBuiltInIDs();
    void loadBuiltInScripts();
    void removeBuiltInScripts();

    // When the last load failed on a file that is there, moves that file aside now (beside it,
    // as "Tarnwick.json.corrupt-<time>", its new path in `asidePath`), so that no save replaces
    // it. False when it had to be moved but could not: then nothing may be saved over it. A
    // save does this itself first.
    bool setAsideUnreadableFile(QString* asidePath = nullptr);

    // The first record with this id, if any.
    ScriptPtr script(const QString& id) const;

private:
    // A library file that failed to load is set aside before a save may replace it.
    bool loadFailed = false;
    bool leftoversRemoved = false;
    static constexpr int leftoverTemporaryAgeSeconds = 600;
};
