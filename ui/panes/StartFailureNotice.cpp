#include "StartFailureNotice.h"

#include "RunOutcome.h"
#include "WindowNotices.h"

#include <QCoreApplication>

void StartFailureNotice::tell(const ScriptPtr& script, const ExecutionResult& result,
                              WindowNotices& notices) {
    // A failure with its row beside the runs is told there, with its reason, and not twice.
    if (result || result.failedStart()) {
        return;
    }
    WindowNotice notice;
    notice.key = QString::fromLatin1(key);
    notice.text =
        QCoreApplication::translate("StartFailureNotice", "\u201C%1\u201D was not started: %2")
            .arg(script ? script->name() : QString(), RunOutcome::describe(result.error()));
    notices.post(notice);
}

void StartFailureNotice::tell(const ScriptPtr& script, const ExecutionResult& result) {
    tell(script, result, WindowNotices::shared());
}
