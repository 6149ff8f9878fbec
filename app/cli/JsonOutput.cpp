/*
 * Builds the JSON documents that the command line prints for a script listing and for a started
 * run. Both go through one helper, so they share the indented form and its closing line break.
 */
#include "JsonOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Lets a reader tell "none" from a text by type: an empty hot key gives null, not "".
QJsonValue textOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QByteArray document(const QJsonDocument& json) {
    return json.toJson(QJsonDocument::Indented);
}

} // namespace

QByteArray JsonOutput::scripts(const QList<ScriptDetails>& scripts) {
    QJsonArray array;
    for (const ScriptDetails& script : scripts) {
        // QJsonObject keeps its keys sorted, so "builtIn" is printed first, whatever the order
        // here.
        array.append(QJsonObject{{QStringLiteral("id"), script.id},
                                 {QStringLiteral("name"), script.name},
                                 {QStringLiteral("category"), script.category},
                                 {QStringLiteral("language"), script.language},
                                 {QStringLiteral("builtIn"), script.builtIn},
                                 {QStringLiteral("hotKey"), textOrNull(script.hotKey)},
                                 {QStringLiteral("linkedFile"), textOrNull(script.linkedFile)}});
    }
    return document(QJsonDocument(array));
}

QByteArray JsonOutput::runStarted(const QString& runId, bool queued) {
    QJsonObject object{{QStringLiteral("runId"), runId}};
    // The key is left out rather than set to false, so readers must treat its absence as "not
    // queued".
    if (queued) {
        object.insert(QStringLiteral("queued"), true);
    }
    return document(QJsonDocument(object));
}
