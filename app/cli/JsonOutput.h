#pragma once

#include "ScriptDetails.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The --json output of the command line: one JSON document and a line break, UTF-8. The schema
// is stable (see docs/guide.md): keys are only ever added.
class JsonOutput {
public:
    JsonOutput() = delete;

    // `list --json`: an array of {"id", "name", "category", "language", "builtIn", "hotKey",
    // "linkedFile"}; "hotKey" and "linkedFile" are null when the script has none.
    static QByteArray scripts(const QList<ScriptDetails>& scripts);
    // `run --json` (without --wait): {"runId": "..."}, with "queued": true for a start that
    // waits for the script's running one to end.
    static QByteArray runStarted(const QString& runId, bool queued = false);
};
