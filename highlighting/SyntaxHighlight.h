#pragma once

#include "HighlightRange.h"
#include "ThemeAttributes.h"

#include <QFont>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// The bridge to highlight.js: each instance runs its own copy of the highlight.js bundle
// (compiled into the program) in a JavaScript context of its own.
//
// Threads: an instance belongs to the thread that created it; use and destroy it there only.
// Instances share no mutable state, so each thread (for example a worker that highlights large
// texts) may create and use instances of its own at the same time as other threads.
//
// Construction evaluates the bundle once (tens of milliseconds); keep an instance rather than
// making a new one per call. Operations never throw: failures are logged and give empty results.
class SyntaxHighlight {
public:
    struct Language {
        QString identifier;  // highlight.js's registration name, such as "bash"
        QString displayName; // such as "Bash"
        bool operator==(const Language&) const = default;
    };

    SyntaxHighlight();
    ~SyntaxHighlight();
    SyntaxHighlight(const SyntaxHighlight&) = delete;
    SyntaxHighlight& operator=(const SyntaxHighlight&) = delete;

    // The languages of the bundle in registration order; empty when anything goes wrong.
    QList<Language> languages();

    // Highlights `code` in `language` (a highlight.js name or alias, any letter case; empty for
    // automatic detection). The first range covers the whole text with the theme's default
    // attributes; the spans follow breadth first, outer spans before the spans inside them.
    // Positions are in UTF-16 code units of `code`. Empty on any failure (unknown language,
    // exception in highlight.js, malformed answer).
    QList<HighlightRange> highlightRanges(const QString& code, const QString& language,
                                          const ThemeAttributes& theme);

    // One part of a whole-text pass: highlight.js runs over the whole `code` (so that every rule
    // sees the text around it) but starts at `from` at the top level of the grammar, as if
    // nothing came before. It notes the positions where it is back at the top level with nothing
    // pending (its state there is the same as at a fresh start) and stops at the first such
    // position at or after `until`. Two runs that are both at such a position have the same
    // future, which is what lets parts of one pass be computed apart and joined.
    struct SegmentRequest {
        qsizetype from = 0;
        qsizetype until = 0; // past the end: run to the end of the text
        // Resting positions are noted below `headUntil` and from `tailFrom` on.
        qsizetype headUntil = 0;
        qsizetype tailFrom = 0;
    };
    struct SegmentResult {
        enum class Outcome { Finished, Failed };
        // Failed: highlight.js raised (an illegal construct, a guard) or its answer was
        // malformed; `end` is then where it stopped.
        Outcome outcome = Outcome::Failed;
        qsizetype end = 0; // where the run stopped (the text's length when it ran to the end)
        std::vector<qsizetype> restingPositions; // in increasing order
        qsizetype iterations = 0;                // of highlight.js's main loop
        // The spans from `from` to `end`, parents before their children.
        QList<HighlightRange> ranges;
    };
    SegmentResult highlightSegment(const QString& code, const QString& language,
                                   const ThemeAttributes& theme, const SegmentRequest& request);

    // Whether highlight.js's "highlight" skips constructs that the grammar declares illegal.
    bool ignoreIllegals() const { return ignoreIllegalsFlag; }
    void setIgnoreIllegals(bool ignore) { ignoreIllegalsFlag = ignore; }

    // "plaintext", "Plain text".
    static Language defaultLanguage();
    // The system user-interface font at 13 points (needs a QGuiApplication).
    static QFont defaultFont();

private:
    struct Engine;

    void loadEngine();

    std::unique_ptr<Engine> engine;
    bool ignoreIllegalsFlag = false;
};
