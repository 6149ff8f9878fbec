#include "HVCodeEditorSyntaxtHighlighter.h"

#include "BuiltInThemes.h"
#include "HVCodeEditorTextView.h"
#include "HVFindBar.h"
#include "HighlightWorker.h"
#include "SyntaxHighlight.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <iterator>
#include <limits>

namespace {

// Above this many changed blocks one pass over the whole document is cheaper than one
// re-layout request per block.
constexpr int wholeDocumentThreshold = 2000;

// The engine of the synchronous passes, shared by the editors of the main thread (where every
// text view lives) and released with the application.
std::shared_ptr<SyntaxHighlight>& sharedEngineSlot() {
    static std::shared_ptr<SyntaxHighlight> engine;
    return engine;
}

std::shared_ptr<SyntaxHighlight> mainThreadEngine() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        return std::make_shared<SyntaxHighlight>();
    }
    std::shared_ptr<SyntaxHighlight>& slot = sharedEngineSlot();
    if (!slot) {
        slot = std::make_shared<SyntaxHighlight>();
        qAddPostRoutine([] { sharedEngineSlot().reset(); });
    }
    return slot;
}

} // namespace

HVCodeEditorSyntaxtHighlighter::HVCodeEditorSyntaxtHighlighter(HVCodeEditorTextView* textView)
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr)), textView(textView),
      formatTable(std::make_shared<HighlightFormatTable>()),
      wholeTextPasses(qEnvironmentVariableIntValue("TARNWICK_HIGHLIGHT_WHOLE_TEXT") == 1) {
    if (textView) {
        // Connected before the base class hears of edits: the colours of the edited blocks
        // must be moved before it asks for them again.
        connect(textView->document(), &QTextDocument::contentsChange, this,
                &HVCodeEditorSyntaxtHighlighter::contentsChange);
        setDocument(textView->document());
        shown = uncolouredDocument();
        connect(textView->document(), &QTextDocument::contentsChanged, this,
                &HVCodeEditorSyntaxtHighlighter::textChanged);
    }
    loadTheme();
}

HVCodeEditorSyntaxtHighlighter::~HVCodeEditorSyntaxtHighlighter() {
    // Stop the worker before anything it posts to can go away, and hear no more of the
    // document: the base class takes its formats off it, which counts as a change.
    worker.reset();
    applying = true;
    enabled = false;
    if (QTextDocument* doc = document()) {
        disconnect(doc, nullptr, this, nullptr);
    }
}

void HVCodeEditorSyntaxtHighlighter::loadTheme() {
    ThemeAttributes loaded = BuiltInThemes::theme(themeName).value_or(ThemeAttributes());
    loaded.fontName = QStringLiteral("Monaco");
    theme = std::move(loaded);
}

void HVCodeEditorSyntaxtHighlighter::textChanged() {
    if (applying) {
        return; // colouring is no edit
    }
    highlight();
}

void HVCodeEditorSyntaxtHighlighter::contentsChange(int position, int removed, int added) {
    QTextDocument* doc = document();
    if (applying || !doc) {
        return; // colouring is no edit
    }
    // The pieces of the inserted text, block by block; the document may count its implicit
    // final separator in `added`.
    QList<int> pieces;
    qsizetype remaining = qMin<qsizetype>(added, doc->characterCount() - 1 - position);
    QTextBlock block = doc->findBlock(position);
    int offset = position - block.position();
    while (block.isValid()) {
        const int piece = static_cast<int>(qMin<qsizetype>(remaining, block.length() - 1 - offset));
        pieces.append(qMax(piece, 0));
        remaining -= qMax(piece, 0);
        if (remaining <= 0) {
            break;
        }
        --remaining; // the separator
        block = block.next();
        offset = 0;
    }
    std::size_t firstLine = 0;
    std::size_t lastLine = 0;
    const std::size_t linesBefore = shown.lineCount();
    bool mapped = shown.applyEdit(position, removed, pieces, &firstLine, &lastLine) &&
                  shown.lineCount() == static_cast<std::size_t>(doc->blockCount());
    // The edited lines now have the lengths of their blocks (the others are as they were).
    QTextBlock edited = doc->findBlockByNumber(static_cast<int>(firstLine));
    for (qsizetype i = 0; mapped && i < pieces.size(); ++i, edited = edited.next()) {
        mapped =
            edited.isValid() &&
            shown.lines()[firstLine + static_cast<std::size_t>(i)].length == edited.length() - 1;
    }
    if (!mapped) {
        // Not an edit of the text the colours describe: show none rather than wrong ones.
        shown = uncolouredDocument();
        pendingBlocks.clear();
        pendingNext = 0;
        inFlight.reset();
        QMetaObject::invokeMethod(
            this,
            [this] {
                applying = true;
                rehighlight();
                applying = false;
            },
            Qt::QueuedConnection);
        return;
    }
    // Blocks waiting for their colours keep waiting, under their new numbers; the edited ones
    // get theirs from the base class now.
    const auto shift =
        static_cast<qsizetype>(shown.lineCount()) - static_cast<qsizetype>(linesBefore);
    std::size_t kept = pendingNext;
    for (std::size_t i = pendingNext; i < pendingBlocks.size(); ++i) {
        const auto number = static_cast<std::size_t>(pendingBlocks[i]);
        if (number < firstLine) {
            pendingBlocks[kept++] = pendingBlocks[i];
        } else if (number > lastLine) {
            pendingBlocks[kept++] = static_cast<int>(static_cast<qsizetype>(number) + shift);
        }
    }
    pendingBlocks.resize(kept);
    if (inFlight) {
        inFlight->edits.push_back({position, removed, std::move(pieces)});
    }
}

ColourMap HVCodeEditorSyntaxtHighlighter::uncolouredDocument() const {
    std::vector<ColourMap::Line> lines;
    if (QTextDocument* doc = document()) {
        lines.reserve(static_cast<std::size_t>(doc->blockCount()));
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            lines.push_back({block.length() - 1, {}});
        }
    }
    return ColourMap(std::move(lines));
}

bool HVCodeEditorSyntaxtHighlighter::shouldRunAsync(qsizetype length) const {
    if (forcedAsync) {
        return *forcedAsync;
    }
    return msPerUnit * static_cast<double>(length) > synchronousBudgetMs;
}

void HVCodeEditorSyntaxtHighlighter::highlight() {
    if (!enabled || !textView || !document()) {
        return;
    }
    const quint64 pass = ++requestedPass;
    // Decided on the length alone: a pass for the worker reads the text once, when it is sent,
    // not at every keystroke.
    if (shouldRunAsync(document()->characterCount() - 1)) {
        scheduleAsyncRequest();
        return;
    }
    const QString text = textView->string();
    // The engine is made on the first pass: a view that never colours (the log viewer) never
    // pays for loading highlight.js.
    if (!syntaxHighlither) {
        syntaxHighlither = mainThreadEngine();
    }
    QElapsedTimer timer;
    timer.start();
    const QList<HighlightRange> ranges = syntaxHighlither->highlightRanges(text, language, theme);
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (text.size() >= 2000) {
        msPerUnit = elapsed / static_cast<double>(text.size());
    }
    HighlightResult result = computeHighlightResult(pass, text, ranges, *formatTable);
    if (result.empty) {
        appliedPass = pass;
        emit highlightApplied();
        return;
    }
    apply(pass, std::move(result.colours), true);
}

void HVCodeEditorSyntaxtHighlighter::scheduleAsyncRequest() {
    // Sent at the next turn of the event loop with the text and settings of then: the settings
    // that the editor pushes one after the other (text, language, theme) make one pass of
    // highlight.js, not one each.
    if (!asyncRequestScheduled) {
        asyncRequestScheduled = true;
        QMetaObject::invokeMethod(this, &HVCodeEditorSyntaxtHighlighter::sendAsyncRequest,
                                  Qt::QueuedConnection);
    }
}

void HVCodeEditorSyntaxtHighlighter::sendAsyncRequest() {
    asyncRequestScheduled = false;
    if (inFlight || appliedPass == requestedPass || !enabled || !textView) {
        return; // the pass on its way starts the next one when it comes back
    }
    if (!worker) {
        worker = std::make_unique<HighlightWorker>(this, formatTable);
    }
    inFlight = PassInFlight{requestedPass, language, themeName, {}};
    worker->request(requestedPass, textView->string(), language, theme, previewLength(),
                    wholeTextPasses);
}

qsizetype HVCodeEditorSyntaxtHighlighter::previewLength() const {
    // Worth it when the lines in view show no colours (a script just opened), and they lie near
    // enough to the start.
    const auto [from, to] = blocksNearView();
    QTextDocument* doc = document();
    if (!doc || to < 0 || to >= previewLineLimit || to + 1 >= doc->blockCount()) {
        return 0;
    }
    const auto& lines = shown.lines();
    for (int i = qMax(from, 0); i <= to && static_cast<std::size_t>(i) < lines.size(); ++i) {
        if (!lines[static_cast<std::size_t>(i)].runs.isEmpty()) {
            return 0;
        }
    }
    const QTextBlock end =
        doc->findBlockByNumber(qMin(doc->blockCount() - 1, to + static_cast<int>(previewMargin)));
    return end.position() + end.length() - 1;
}

void HVCodeEditorSyntaxtHighlighter::applyPreview(const HighlightResult& result) {
    QTextDocument* doc = document();
    if (!doc || !enabled || result.empty || !inFlight || inFlight->pass != result.pass ||
        !inFlight->edits.empty() || inFlight->language != language ||
        inFlight->themeName != themeName) {
        return; // the whole pass follows anyway
    }
    const auto& lines = result.colours.lines();
    const std::size_t usable =
        qMin(lines.size() > previewMargin ? lines.size() - previewMargin : 0, shown.lineCount());
    formats = formatTable->snapshot();
    applying = true;
    int dirtyTo = -1;
    QTextBlock block = doc->begin();
    for (std::size_t i = 0; i < usable && block.isValid(); ++i, block = block.next()) {
        ColourMap::Line& line = shown.lines()[i];
        if (line.runs.isEmpty() && !lines[i].runs.isEmpty() && line.length == lines[i].length) {
            line.runs = lines[i].runs;
            block.layout()->setFormats(formatRanges(line.runs, block.length() - 1));
            dirtyTo = block.position() + block.length();
        }
    }
    if (dirtyTo > 0) {
        doc->markContentsDirty(0, dirtyTo);
    }
    applying = false;
}

void HVCodeEditorSyntaxtHighlighter::workerFinished(const HighlightResult& result,
                                                    double msPerUnitMeasured) {
    if (result.preview) {
        applyPreview(result);
        return;
    }
    if (msPerUnitMeasured > 0) {
        msPerUnit = msPerUnitMeasured;
    }
    std::optional<PassInFlight> finished = std::move(inFlight);
    inFlight.reset();
    // A pass for other settings, or older than colours already shown (a pass of the main thread
    // or a clearing came since), has nothing to give.
    const bool current = finished && finished->pass == result.pass && result.pass > appliedPass &&
                         finished->language == language && finished->themeName == themeName;
    if (current) {
        if (result.empty) {
            appliedPass = result.pass;
            emit highlightApplied();
        } else {
            ColourMap colours = result.colours;
            bool mapped = true;
            for (const Edit& edit : finished->edits) {
                if (!colours.applyEdit(edit.position, edit.removed, edit.addedPieces)) {
                    mapped = false;
                    break;
                }
            }
            if (mapped) {
                apply(result.pass, std::move(colours), false);
            }
        }
    }
    if (appliedPass != requestedPass) {
        highlight(); // a new pass from the current text
    }
}

void HVCodeEditorSyntaxtHighlighter::apply(quint64 pass, ColourMap colours, bool atOnce) {
    appliedPass = pass;
    QTextDocument* doc = document();
    if (!enabled || !doc || colours.lineCount() != static_cast<std::size_t>(doc->blockCount()) ||
        shown.lineCount() != colours.lineCount()) {
        emit highlightApplied();
        return; // computed for another text
    }
    formats = formatTable->snapshot();
    // The blocks whose colours change, and those still waiting from the pass before; the ones
    // in view (and a screen around) first.
    const auto [nearFrom, nearTo] = blocksNearView();
    std::vector<char> waiting(colours.lineCount(), 0);
    for (std::size_t i = pendingNext; i < pendingBlocks.size(); ++i) {
        waiting[static_cast<std::size_t>(pendingBlocks[i])] = 1;
    }
    std::vector<int> near;
    std::vector<int> rest;
    auto& lines = colours.lines();
    auto& shownLines = shown.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool changed = lines[i].runs != shownLines[i].runs;
        if (changed) {
            shownLines[i].runs = std::move(lines[i].runs);
        }
        if (changed || waiting[i]) {
            const int number = static_cast<int>(i);
            (number >= nearFrom && number <= nearTo ? near : rest).push_back(number);
        }
    }
    near.insert(near.end(), rest.begin(), rest.end());
    pendingBlocks = std::move(near);
    pendingNext = 0;
    // A pass of the main thread is applied whole (its text is small). Otherwise a few blocks go
    // at once and many are spread over several turns of the event loop, so that typing never
    // waits for the whole document to be re-laid out.
    applyPendingBlocks(atOnce || pendingBlocks.size() <= immediateBlockLimit);
}

std::pair<int, int> HVCodeEditorSyntaxtHighlighter::blocksNearView() const {
    if (!textView || !textView->isVisible()) {
        return {0, -1};
    }
    const QRect area = textView->viewport()->rect();
    const int first = textView->cursorForPosition(area.topLeft()).blockNumber();
    const int last = textView->cursorForPosition(area.bottomLeft()).blockNumber();
    const int screen = last - first + 1;
    return {first - screen, last + screen};
}

void HVCodeEditorSyntaxtHighlighter::applyPendingBlocks(bool all) {
    QElapsedTimer slice;
    slice.start();
    QTextDocument* doc = document();
    if (!doc) {
        return;
    }
    applying = true;
    // The formats go straight onto the blocks' layouts (what highlightBlock() would give them),
    // and the blocks of the slice are marked changed at once: a re-layout request per block
    // would lay out every block, also those far off screen, which made colouring a large text
    // take seconds.
    int dirtyFrom = std::numeric_limits<int>::max();
    int dirtyTo = -1;
    const auto& lines = shown.lines();
    while (pendingNext < pendingBlocks.size()) {
        if (!all && slice.nsecsElapsed() > sliceBudgetNs) {
            break;
        }
        const int number = pendingBlocks[pendingNext++];
        QTextBlock block = doc->findBlockByNumber(number);
        if (!block.isValid() || static_cast<std::size_t>(number) >= lines.size()) {
            continue;
        }
        block.layout()->setFormats(
            formatRanges(lines[static_cast<std::size_t>(number)].runs, block.length() - 1));
        // One change per stretch of neighbouring blocks: a range spanning the blocks near the
        // view and far ones would have every block between them laid out again.
        if (block.position() != dirtyTo && dirtyTo > dirtyFrom) {
            doc->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
            dirtyTo = -1;
        }
        if (dirtyTo < 0) {
            dirtyFrom = block.position();
        }
        dirtyTo = block.position() + block.length();
    }
    if (dirtyTo > dirtyFrom) {
        doc->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
    }
    applying = false;
    if (pendingNext < pendingBlocks.size()) {
        schedulePendingSlice();
        return;
    }
    pendingBlocks.clear();
    pendingNext = 0;
    emit highlightApplied();
}

void HVCodeEditorSyntaxtHighlighter::schedulePendingSlice() {
    if (sliceScheduled) {
        return;
    }
    sliceScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            sliceScheduled = false;
            if (pendingNext < pendingBlocks.size()) {
                applyPendingBlocks(false);
            }
        },
        Qt::QueuedConnection);
}

void HVCodeEditorSyntaxtHighlighter::clearColours() {
    // A pass on its way no longer applies.
    appliedPass = ++requestedPass;
    pendingBlocks.clear();
    pendingNext = 0;
    QTextDocument* doc = document();
    if (!doc) {
        return;
    }
    applying = true;
    QList<QTextBlock> changed;
    const auto& lines = shown.lines();
    int number = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next(), ++number) {
        if (static_cast<std::size_t>(number) >= lines.size() ||
            !lines[static_cast<std::size_t>(number)].runs.isEmpty() ||
            !block.layout()->formats().isEmpty()) {
            changed.append(block);
        }
    }
    shown = uncolouredDocument();
    if (changed.size() > wholeDocumentThreshold) {
        rehighlight();
    } else {
        for (const QTextBlock& block : std::as_const(changed)) {
            rehighlightBlock(block);
        }
    }
    applying = false;
}

QList<QTextLayout::FormatRange> HVCodeEditorSyntaxtHighlighter::formatRanges(const QList<Run>& runs,
                                                                             int length) const {
    QList<QTextLayout::FormatRange> ranges;
    ranges.reserve(runs.size());
    for (const Run& run : runs) {
        if (run.start >= length || run.format < 0 || run.format >= formats.size()) {
            continue;
        }
        ranges.append({run.start, qMin(run.length, length - run.start), formats[run.format]});
    }
    return ranges;
}

void HVCodeEditorSyntaxtHighlighter::highlightBlock(const QString& text) {
    const auto number = static_cast<std::size_t>(currentBlock().blockNumber());
    if (number >= shown.lineCount()) {
        return;
    }
    const int length = static_cast<int>(text.size());
    for (const Run& run : shown.lines()[number].runs) {
        if (run.start >= length || run.format < 0 || run.format >= formats.size()) {
            continue;
        }
        setFormat(run.start, qMin(run.length, length - run.start), formats[run.format]);
    }
}

bool HVCodeEditorSyntaxtHighlighter::isPassPending() const {
    return (enabled && appliedPass != requestedPass) || pendingNext < pendingBlocks.size();
}

bool HVCodeEditorSyntaxtHighlighter::waitForPendingPass(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (isPassPending()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::yieldCurrentThread();
    }
    return true;
}
