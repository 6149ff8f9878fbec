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

} // namespace

HVCodeEditorSyntaxtHighlighter::HVCodeEditorSyntaxtHighlighter(HVCodeEditorTextView* textView)
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr)), textView(textView),
      formatTable(std::make_shared<HighlightFormatTable>()),
      syntaxHighlither(std::make_unique<SyntaxHighlight>()) {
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
    QString text = document()->toPlainText();
    if (shouldRunAsync(text.size())) {
        if (!worker) {
            worker = std::make_unique<HighlightWorker>(this, formatTable);
        }
        asyncPass = pass;
        worker->request(pass, std::move(text), language, theme);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    const QList<HighlightRange> ranges = syntaxHighlither->highlightRanges(text, language, theme);
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (text.size() >= 2000) {
        msPerUnit = elapsed / static_cast<double>(text.size());
    }
    apply(computeHighlightResult(pass, text, ranges, *formatTable));
}

void HVCodeEditorSyntaxtHighlighter::workerFinished(const HighlightResult& result,
                                                    double msPerUnitMeasured) {
    if (msPerUnitMeasured > 0) {
        msPerUnit = msPerUnitMeasured;
    }
    if (result.pass != requestedPass) {
        return; // the text changed meanwhile: a newer pass is on its way
    }
    apply(result);
}

void HVCodeEditorSyntaxtHighlighter::apply(const HighlightResult& result) {
    appliedPass = result.pass;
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
    applying = true;
    QList<QTextBlock> changed;
    int index = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next(), ++index) {
        const auto& runs = result.blocks[index];
        if (runsOf(block) != runs) {
            block.setUserData(new BlockRuns(runs)); // the block owns it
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
    emit highlightApplied();
}

void HVCodeEditorSyntaxtHighlighter::clearColours() {
    ++requestedPass; // a pass on its way no longer applies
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
    return asyncPass == requestedPass && appliedPass != requestedPass;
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
