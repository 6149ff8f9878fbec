#pragma once

#include "RunOutcome.h"

#include <QIcon>

class RunningScript;

// The small icons that tell a run's state at a glance: running (a blue play sign), stopping
// (a light grey square), stopped (a dark grey square), killed (an amber square), succeeded (a
// green check), failed or not started (a red cross), and a recorded run whose end is unknown
// (a grey ring with a question mark). Drawn
// here rather than taken from the icon theme, whose symbols differ by desktop and rarely
// carry colour.
class RunStateIcon {
public:
    RunStateIcon() = delete;

    static QIcon forState(RunOutcome::State state);
    static QIcon of(const RunningScript& running);
    // The colour of the state's disc (tests tell the icons apart by it).
    static QColor colour(RunOutcome::State state);
    // A recorded run that Tarnwick did not see end.
    static QIcon forUnknownEnd();
    static QColor unknownColour();
};
