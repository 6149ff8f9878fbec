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

// The colour runs of one block, kept with the block.
class BlockRuns : public QTextBlockUserData {
public:
    explicit BlockRuns(QList<HVCodeEditorSyntaxtHighlighter::Run> runs) : runs(std::move(runs)) {}
    QList<HVCodeEditorSyntaxtHighlighter::Run> runs;
};

const QList<HVCodeEditorSyntaxtHighlighter::Run>& runsOf(const QTextBlock& block) {
    static const QList<HVCodeEditorSyntaxtHighlighter::Run> none;
    const auto* data = static_cast<const BlockRuns*>(block.userData());
    return data ? data->runs : none;
}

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
      formatTable(std::make_shared<HighlightFormatTable>()) {
    if (textView) {
        setDocument(textView->document());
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
    // Colours still to be put on blocks belong to the text before this change.
    pendingBlocks.clear();
    pendingNext = 0;
    highlight();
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
    QString text = textView->string();
    if (shouldRunAsync(text.size())) {
        // Sent at the next turn of the event loop with the text and settings of then: the
        // settings that the editor pushes one after the other (text, language, theme) make
        // one pass of highlight.js, not one each.
        asyncPass = pass;
        if (!asyncRequestScheduled) {
            asyncRequestScheduled = true;
            QMetaObject::invokeMethod(this, &HVCodeEditorSyntaxtHighlighter::sendAsyncRequest,
                                      Qt::QueuedConnection);
        }
        return;
    }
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
    apply(computeHighlightResult(pass, text, ranges, *formatTable), true);
}

void HVCodeEditorSyntaxtHighlighter::sendAsyncRequest() {
    asyncRequestScheduled = false;
    if (asyncPass != requestedPass || !textView) {
        return; // a pass on the main thread came after it, or the colours were cleared
    }
    if (!worker) {
        worker = std::make_unique<HighlightWorker>(this, formatTable);
    }
    worker->request(asyncPass, textView->string(), language, theme);
}

void HVCodeEditorSyntaxtHighlighter::workerFinished(const HighlightResult& result,
                                                    double msPerUnitMeasured) {
    if (msPerUnitMeasured > 0) {
        msPerUnit = msPerUnitMeasured;
    }
    if (result.pass != requestedPass) {
        return; // the text changed meanwhile: a newer pass is on its way
    }
    apply(result, false);
}

void HVCodeEditorSyntaxtHighlighter::apply(const HighlightResult& result, bool atOnce) {
    appliedPass = result.pass;
    pendingBlocks.clear();
    pendingNext = 0;
    if (!enabled || !document() || result.empty) {
        emit highlightApplied();
        return;
    }
    QTextDocument* doc = document();
    if (doc->blockCount() != result.blocks.size()) {
        emit highlightApplied();
        return; // computed for another text
    }
    formats = formatTable->snapshot();
    // The blocks whose colours change; the ones on screen first.
    int firstVisible = 0;
    int lastVisible = -1;
    if (textView && textView->isVisible()) {
        const QRect area = textView->viewport()->rect();
        firstVisible = textView->cursorForPosition(area.topLeft()).blockNumber();
        lastVisible = textView->cursorForPosition(area.bottomLeft()).blockNumber();
    }
    std::vector<PendingBlock> visible;
    int index = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next(), ++index) {
        const auto& runs = result.blocks[index];
        if (runsOf(block) != runs) {
            if (index >= firstVisible && index <= lastVisible) {
                visible.push_back({block, runs});
            } else {
                pendingBlocks.push_back({block, runs});
            }
        }
    }
    pendingBlocks.insert(pendingBlocks.begin(), std::make_move_iterator(visible.begin()),
                         std::make_move_iterator(visible.end()));
    // A pass of the main thread is applied whole (its text is small). Otherwise a few blocks go
    // at once and many are spread over several turns of the event loop, so that typing never
    // waits for the whole document to be re-laid out.
    applyPendingBlocks(atOnce || pendingBlocks.size() <= immediateBlockLimit);
}

void HVCodeEditorSyntaxtHighlighter::applyPendingBlocks(bool all) {
    QElapsedTimer slice;
    slice.start();
    applying = true;
    // The formats go straight onto the blocks' layouts (what highlightBlock() would give them),
    // and the blocks of the slice are marked changed at once: a re-layout request per block
    // would lay out every block, also those far off screen, which made colouring a large text
    // take seconds.
    int dirtyFrom = std::numeric_limits<int>::max();
    int dirtyTo = -1;
    while (pendingNext < pendingBlocks.size()) {
        if (!all && slice.nsecsElapsed() > sliceBudgetNs) {
            break;
        }
        PendingBlock& pending = pendingBlocks[pendingNext++];
        QTextBlock& block = pending.block;
        if (!block.isValid()) {
            continue;
        }
        block.layout()->setFormats(formatRanges(pending.runs, block.length() - 1));
        block.setUserData(new BlockRuns(std::move(pending.runs))); // the block owns it
        dirtyFrom = qMin(dirtyFrom, block.position());
        dirtyTo = qMax(dirtyTo, block.position() + block.length());
    }
    if (dirtyTo > dirtyFrom && document()) {
        document()->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
    }
    applying = false;
    if (pendingNext < pendingBlocks.size()) {
        QMetaObject::invokeMethod(
            this,
            [this, pass = appliedPass] {
                if (pass == appliedPass && !pendingBlocks.empty()) {
                    applyPendingBlocks(false);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    pendingBlocks.clear();
    pendingNext = 0;
    emit highlightApplied();
}

void HVCodeEditorSyntaxtHighlighter::clearColours() {
    ++requestedPass; // a pass on its way no longer applies
    pendingBlocks.clear();
    pendingNext = 0;
    QTextDocument* doc = document();
    if (!doc) {
        return;
    }
    applying = true;
    QList<QTextBlock> changed;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block.userData()) {
            block.setUserData(nullptr);
            changed.append(block);
        }
    }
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
    const auto* data = static_cast<const BlockRuns*>(currentBlockUserData());
    if (!data) {
        return;
    }
    const int length = static_cast<int>(text.size());
    for (const Run& run : data->runs) {
        if (run.start >= length || run.format < 0 || run.format >= formats.size()) {
            continue;
        }
        setFormat(run.start, qMin(run.length, length - run.start), formats[run.format]);
    }
}

bool HVCodeEditorSyntaxtHighlighter::isPassPending() const {
    return (asyncPass == requestedPass && appliedPass != requestedPass) || !pendingBlocks.empty();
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
