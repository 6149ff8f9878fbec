#pragma once

#include "ExecutionResult.h"
#include "Script.h"

class WindowNotices;

// Tells in the main window why a start made there did not happen when no row beside the runs
// shows it (ScriptExecutorManager::failedStarts): options that cannot be read, a start its
// options ignore while a run goes on. The window's notice bar, one such notice at a time. A
// start that waits for a running one, that succeeded, or whose failure has its row (a bad
// working folder, an environment line, no interpreter...) tells nothing here.
class StartFailureNotice {
public:
    StartFailureNotice() = delete;

    static constexpr const char* key = "start-failure";

    static void tell(const ScriptPtr& script, const ExecutionResult& result,
                     WindowNotices& notices);
    // The application's notices.
    static void tell(const ScriptPtr& script, const ExecutionResult& result);
};
