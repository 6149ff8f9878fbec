#pragma once

#include "HighlightRange.h"
#include "SyntaxHighlight.h"
#include "ThemeAttributes.h"

#include <QList>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A whole-text pass of highlight.js split over several threads, each with an engine of its own,
// with exactly the result of one pass over the whole text.
//
// The text is cut at line starts; each part runs from its cut at the top level of the grammar,
// over the whole text (so every rule sees what surrounds it), a little past the next cut. The
// first part is the pass itself. A later part is taken from the first position at which both it
// and the (already proven) part before it are at rest: back at the top level with nothing
// pending, no mode or embedded language open and no scan half done. There highlight.js's state is
// the same in both runs, and what follows depends only on the state and the text, so the later
// part is the pass from there on. When two parts meet at no such position, the part before is
// continued from its last resting position instead (which is exact for the same reason), while
// the later parts get a second start in another state (inside a quoted span of their first run),
// which again counts only where it meets the proven run. Any
// failure in a proven stretch (an illegal construct, an error) gives the result of a single pass
// over the whole text, computed as such.
//
// Used by one thread (the one that calls highlightRanges); the helper threads are its own.
class ParallelHighlight {
public:
    // `parts` at most, each at least `minimumPartLength` units long (a text too short, or
    // `parts` 1, runs single passes only); a part runs `overlap` units past the next cut to meet
    // the part after it.
    explicit ParallelHighlight(int parts, qsizetype minimumPartLength = defaultMinimumPartLength,
                               qsizetype overlap = defaultOverlap);
    ~ParallelHighlight();
    ParallelHighlight(const ParallelHighlight&) = delete;
    ParallelHighlight& operator=(const ParallelHighlight&) = delete;

    // As SyntaxHighlight::highlightRanges with `own` (an engine of the calling thread), with the
    // spans in another order (parents still before their children).
    QList<HighlightRange> highlightRanges(SyntaxHighlight& own, const QString& code,
                                          const QString& language, const ThemeAttributes& theme);

    // Forces single passes over the whole text.
    void setWholeTextOnly(bool only) { wholeTextOnly = only; }
    bool isWholeTextOnly() const { return wholeTextOnly; }

    static constexpr qsizetype defaultMinimumPartLength = 64 * 1024;
    static constexpr qsizetype defaultOverlap = 8 * 1024;

    // What the last call did (for tests and benchmarks): parts run, continuations needed, parts
    // that met the pass only from a second start, and whether it fell back to a single pass.
    struct Statistics {
        int parts = 0;
        int continuations = 0;
        int alternatives = 0; // parts taken from their second start
        bool singlePass = true;
    };
    Statistics lastStatistics() const { return statistics; }

    // The default number of parts: the processor's threads less one, at most four.
    static int defaultParts();

private:
    class Helper;

    int parts;
    qsizetype minimumPartLength;
    qsizetype overlap;
    bool wholeTextOnly = false;
    Statistics statistics;
    std::vector<std::unique_ptr<Helper>> helpers;
};
