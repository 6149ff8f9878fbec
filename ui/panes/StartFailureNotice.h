#pragma once

#include "ExecutionResult.h"
#include "Script.h"

class WindowNotices;

// Tells in the main window why a start made there did not happen (a bad working folder, an
// environment line, options that cannot be read...): the window's notice bar, one such notice
// at a time. A start that waits for a running one, or that succeeded, tells nothing.
class StartFailureNotice {
public:
    StartFailureNotice() = delete;

    static constexpr const char* key = "start-failure";

    static void tell(const ScriptPtr& script, const ExecutionResult& result,
                     WindowNotices& notices);
    // The application's notices.
    static void tell(const ScriptPtr& script, const ExecutionResult& result);
};
