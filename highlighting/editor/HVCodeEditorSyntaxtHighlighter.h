#pragma once

#include "ColourMap.h"
#include "ThemeAttributes.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <vector>

class HVCodeEditorTextView;
class HighlightFormatTable;
class HighlightWorker;
class SyntaxHighlight;
struct HighlightResult;

// Keeps one code editor's text coloured: after every change the whole text goes through
// highlight.js and the resulting ranges are applied in order, each replacing the font and
// colour of its range.
//
// The colours are the document's per-block additional formats (a QSyntaxHighlighter), so that
// colouring never enters the undo history, never marks the document modified and never counts
// as an edit. After a pass only the blocks whose colours changed are re-laid out.
//
// A pass runs synchronously while it is fast; for a text whose pass would take longer than a
// frame, highlight.js runs on a thread with an engine of its own, one pass at a time. A pass
// that finishes after newer edits is still applied, mapped through those edits, and the next
// pass then starts from the current text; so while typing goes on the colours shown are never
// more than one pass behind. Between passes the colours move with the characters they belong
// to. The colours a text ends with are the same either way.
//
// Every pass covers the whole text, also after a small edit: highlight.js's rules may read far
// from where they match (a JSX tag is coloured only when its closing tag follows anywhere in the
// text, lookaheads cross line breaks, one illegal construct uncolours all when illegals count),
// so colouring only near an edit could differ from a whole pass. A long text's pass is split over
// threads instead (ParallelHighlight), which gives exactly the whole pass.
class HVCodeEditorSyntaxtHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // One run of one format inside a block.
    using Run = ColourRun;

    explicit HVCodeEditorSyntaxtHighlighter(HVCodeEditorTextView* textView);
    ~HVCodeEditorSyntaxtHighlighter() override;

    // Set by the view; the highlighter does not react to the assignments by itself.
    bool enabled = true;
    QString language = QStringLiteral("bash");
    QString themeName = QStringLiteral("solarized-dark");

    const ThemeAttributes& themeAttributes() const { return theme; }

    void loadTheme();
    // Re-highlights the whole text of the view.
    void highlight();

    // Removes every colour (the text shows in the editor's font and the standard colour).
    void clearColours();
    // True while colours are being put on the text (the document then reports changes that
    // are no edits).
    bool isApplyingColours() const { return applying; }

    // True while a pass computed off the main thread has not been applied yet.
    bool isPassPending() const;
    // Waits (running the event loop) until no pass is pending; false on time-out. For tests
    // and benchmarks.
    bool waitForPendingPass(int timeoutMs = 10000);

    // The estimated cost of a pass (ms) above which highlight.js runs off the main thread: well
    // below a frame, so that a key's own handling stays short also on a busy machine, where a
    // pass takes several times as long.
    static constexpr double synchronousBudgetMs = 3.0;
    // Forces every pass onto the worker (true) or onto the main thread (false); unset: by cost.
    void setForcedMode(std::optional<bool> asynchronous) { forcedAsync = asynchronous; }
    // Runs every pass of the worker as one pass of highlight.js over the whole text, never split
    // over several threads (the colours are the same either way). Also set by the environment
    // variable TARNWICK_HIGHLIGHT_WHOLE_TEXT=1.
    void setWholeTextPasses(bool whole) { wholeTextPasses = whole; }

signals:
    // A pass has been applied to the text (synchronously or from the worker).
    void highlightApplied();

protected:
    void highlightBlock(const QString& text) override;

private:
    friend class HighlightWorker;

    // An edit of the text, as the document reports it (after the edit).
    struct Edit {
        qsizetype position = 0;
        qsizetype removed = 0;
        QList<int> addedPieces; // see ColourMap::applyEdit
    };
    // The pass on the worker: what it was asked with and the edits made since.
    struct PassInFlight {
        quint64 pass = 0;
        QString language;
        QString themeName;
        std::vector<Edit> edits;
    };

    void textChanged();
    void contentsChange(int position, int removed, int added);
    // Hands a pass of the current text to the worker, unless one is on its way already.
    void sendAsyncRequest();
    void scheduleAsyncRequest();
    void apply(quint64 pass, ColourMap colours, bool atOnce);
    // A result of the worker, on the main thread; `msPerUnitMeasured` is its cost per unit.
    void workerFinished(const HighlightResult& result, double msPerUnitMeasured);
    // Colours of the beginning of the text, shown on the lines that have none yet until the
    // whole pass comes.
    void applyPreview(const HighlightResult& result);
    // The length of the beginning worth a preview (the lines near the view), or 0.
    qsizetype previewLength() const;
    bool shouldRunAsync(qsizetype length) const;
    // Puts the pending colours on their blocks: all of them, or as many as fit in one slice.
    void applyPendingBlocks(bool all);
    void schedulePendingSlice();
    // A block's runs as the formats of its layout (the same as highlightBlock() sets).
    QList<QTextLayout::FormatRange> formatRanges(const QList<Run>& runs, int length) const;
    // The uncoloured map of the document as it is.
    ColourMap uncolouredDocument() const;
    // The block numbers from the first to the last block in view, widened by a screen each way.
    std::pair<int, int> blocksNearView() const;

    // Up to this many changed blocks are re-coloured at once; more go in slices of this length.
    static constexpr std::size_t immediateBlockLimit = 300;
    static constexpr qint64 sliceBudgetNs = 4'000'000;
    // A preview's last lines are left out: what follows its end could still change them.
    static constexpr std::size_t previewMargin = 50;
    // Beyond this many lines a preview costs too much of a pass to be worth it.
    static constexpr int previewLineLimit = 3000;

    QPointer<HVCodeEditorTextView> textView;
    ThemeAttributes theme;
    std::shared_ptr<HighlightFormatTable> formatTable;
    // Taken on the first synchronous pass: one engine of the main thread serves every editor,
    // since loading highlight.js costs far more than a pass over a usual script.
    std::shared_ptr<SyntaxHighlight> syntaxHighlither;
    std::unique_ptr<HighlightWorker> worker;
    std::optional<bool> forcedAsync;
    bool wholeTextPasses = false;
    // Measured cost of highlight.js per UTF-16 unit, from the last synchronous pass.
    double msPerUnit = 0.0004;
    // Counts the passes asked for (one per change of the text or the settings); the colours
    // shown are those of `appliedPass`, mapped through the edits since.
    quint64 requestedPass = 0;
    quint64 appliedPass = 0;
    bool asyncRequestScheduled = false;
    std::optional<PassInFlight> inFlight;
    QList<QTextCharFormat> formats;
    bool applying = false;
    // The colours of the document, block by block, as they are to be drawn.
    ColourMap shown;
    // Blocks whose layouts do not show their colours yet, nearest to the view first.
    std::vector<int> pendingBlocks;
    std::size_t pendingNext = 0;
    bool sliceScheduled = false;
};
