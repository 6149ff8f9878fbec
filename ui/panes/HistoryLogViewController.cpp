/*
 * Shows one recorded run: a heading built from its summary, then its output. The constructor lays
 * out the widgets and asks the history for the record; showRecord() turns the answer into
 * plainOutput and a queue of styled parts. appendSlice() moves that queue into the view, one slice
 * per turn of the event loop, and at the end sets `loaded` and emits loadFinished(). Running again
 * needs the summary alone, not the output, so it does not wait for the record.
 */
#include "HistoryLogViewController.h"

#include "AppLogger.h"
#include "ParameterPrompt.h"
#include "RunDuration.h"
#include "RunHistory.h"
#include "RunStateIcon.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"
#include "ScriptsManager.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The script of a run, while it is still in the library.
ScriptPtr scriptOf(const RunSummary& summary, const ScriptsManager* store) {
    // A null store gives a null script, which callers treat like a script that was removed.
    return store ? store->script(summary.scriptId) : nullptr;
}

QString triggerText(const QString& trigger) {
    if (trigger.isEmpty()) {
        return {};
    }
    // A free function has no tr(); naming the class as context keeps the text with the pane's
    // other translations.
    return QCoreApplication::translate("HistoryLogViewController", "from the %1").arg(trigger);
}

} // namespace

// `run` must not be null, since its summary is read at once; after the move only runValue holds
// it. The history, the store and the executor may each be null: the pane then says that the output
// is unavailable or disables Run Again.
HistoryLogViewController::HistoryLogViewController(HistoryRunPtr run, RunHistory* runHistory,
                                                   ScriptsManager* scriptsStore,
                                                   ScriptExecutorManager* scriptExecutor,
                                                   QWidget* parent)
    : QWidget(parent), runValue(std::move(run)), history(runHistory), store(scriptsStore),
      executor(scriptExecutor) {
    setObjectName(QStringLiteral("HistoryLogViewController"));
    const RunSummary& summary = runValue->summary();

    auto* icon = new QLabel(this);
    const int side = fontMetrics().height();
    icon->setPixmap(HistoryRun::iconOf(summary).pixmap(QSize(side, side)));
    titleValue = new QLabel(summary.scriptName, this);
    titleValue->setObjectName(QStringLiteral("historyTitleLabel"));
    QFont bold = titleValue->font();
    bold.setBold(true);
    titleValue->setFont(bold);
    titleValue->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QStringList details{
        summary.outcomeText(),
        tr("started %1").arg(QLocale().toString(summary.start.toLocalTime(), QLocale::LongFormat))};
    if (!summary.endUnknown) {
        details << tr("ran %1").arg(RunDuration::text(summary.durationMilliseconds()));
    }
    if (const QString trigger = triggerText(summary.trigger); !trigger.isEmpty()) {
        details << trigger;
    }
    if (!summary.parameters.empty()) {
        QStringList values;
        for (const auto& [name, value] : summary.parameters) {
            // Two parameters, host with a and port with 80, read "host=a, port=80".
            values << name + QLatin1Char('=') + value;
        }
        details << tr("parameters: %1").arg(values.join(QStringLiteral(", ")));
    }
    if (!summary.arguments.isEmpty()) {
        details << tr("arguments: %1").arg(summary.arguments.join(QLatin1Char(' ')));
    }
    detailValue = new QLabel(details.join(QStringLiteral(" \u00b7 ")), this);
    detailValue->setObjectName(QStringLiteral("historyDetailLabel"));
    detailValue->setWordWrap(true);
    detailValue->setTextInteractionFlags(Qt::TextSelectableByMouse);

    runAgainValue = new QPushButton(tr("Run Again"), this);
    runAgainValue->setObjectName(QStringLiteral("runAgainButton"));
    connect(runAgainValue, &QPushButton::clicked, this, [this] { runAgain(); });
    copyValue = new QPushButton(tr("Copy Output"), this);
    copyValue->setObjectName(QStringLiteral("copyOutputButton"));
    // Stays disabled until showRecord() has found some text to copy.
    copyValue->setEnabled(false);
    connect(copyValue, &QPushButton::clicked, this, [this] { copyOutput(); });

    outputValue = new QPlainTextEdit(this);
    outputValue->setObjectName(QStringLiteral("historyOutputView"));
    outputValue->setReadOnly(true);
    // An undo history would grow with every slice inserted.
    outputValue->setUndoRedoEnabled(false);
    outputValue->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    outputValue->setPlaceholderText(tr("Reading the record…"));
    outputValue->setAccessibleName(tr("Output of the run"));
    outputValue->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto* heading = new QHBoxLayout();
    heading->addWidget(icon);
    heading->addWidget(titleValue, 1);
    heading->addWidget(copyValue);
    heading->addWidget(runAgainValue);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    layout->addLayout(heading);
    layout->addWidget(detailValue);
    layout->addWidget(outputValue, 1);

    // From here on the widgets must exist: this call uses the Run Again button, and showRecord()
    // the output view and the copy button.
    updateRunAgain();
    if (history) {
        history->readRecord(summary.id, this,
                            [this](const std::optional<RunRecord>& record, const QString& error) {
                                showRecord(record, error);
                            });
    } else {
        // This emits loadFinished() inside the constructor, before a caller can connect to it, so
        // a caller has to look at isLoaded() as well.
        showRecord(std::nullopt, tr("the history is not available"));
    }
}

// Runs at construction and when runAgain() finds the script gone. The button does not follow the
// library in between, which is why runAgain() looks the script up again.
void HistoryLogViewController::updateRunAgain() {
    const bool available = scriptOf(runValue->summary(), store) != nullptr && executor;
    runAgainValue->setEnabled(available);
    const RunSummary& summary = runValue->summary();
    const bool given = !summary.arguments.isEmpty() || !summary.parameters.empty();
    runAgainValue->setToolTip(!available ? tr("The script is no longer in the library")
                              : given    ? tr("Run the script again with the same parameters and "
                                                 "arguments")
                                         : tr("Run the script again"));
}

// Lightness runs from 0 to 255: a white base (255) gets the dark red, a base of lightness 32 the
// light one.
QColor HistoryLogViewController::errorColour(const QPalette& palette) {
    // Readable on a light and on a dark base alike.
    return palette.color(QPalette::Base).lightness() < 128 ? QColor(255, 120, 110)
                                                           : QColor(190, 25, 20);
}

QString HistoryLogViewController::gapText(qint64 bytes) {
    return tr("[%1 bytes of output were left out here]").arg(QLocale().toString(bytes));
}

QString HistoryLogViewController::droppedText(char stream, qint64 bytes) {
    return stream == RunRecord::errorTag
               ? tr("[%1 bytes of standard error not recorded here: the history could not keep "
                    "up]")
                     .arg(QLocale().toString(bytes))
               : tr("[%1 bytes of standard output not recorded here: the history could not keep "
                    "up]")
                     .arg(QLocale().toString(bytes));
}

// Handles three answers: no record (the error becomes the placeholder), a record with an error
// (the intact part, then a note) and a whole record. It is meant for one call per pane, as it adds
// to plainOutput without clearing it. plainOutput is complete when this returns, while the view
// may still be filling.
void HistoryLogViewController::showRecord(const std::optional<RunRecord>& record,
                                          const QString& error) {
    if (!record) {
        loaded = true;
        outputValue->setPlaceholderText(tr("The output cannot be shown: %1").arg(error));
        emit loadFinished();
        return;
    }
    // Neighbouring parts of one stream are decoded together: a character may span two reads.
    struct Part {
        char tag;
        QByteArray bytes;
        qint64 omitted;
        char stream;
    };
    QList<Part> parts;
    for (const RunRecord::Piece& piece : record->pieces) {
        // A mark carries a byte count instead of text, so neighbouring marks stay apart and each
        // keeps its own count.
        const bool mark = piece.tag == RunRecord::omittedTag || piece.tag == RunRecord::droppedTag;
        // With "é" split into the bytes C3 and A9, decoding each alone would give two replacement
        // characters; joined they give the letter. A piece with another tag starts a new part,
        // which keeps the streams in their recorded order.
        if (!parts.isEmpty() && !mark && parts.last().tag == piece.tag) {
            parts.last().bytes += piece.bytes;
        } else {
            parts.append(Part{piece.tag, piece.bytes, piece.omitted, piece.stream});
        }
    }
    for (const Part& part : parts) {
        QString text;
        Kind kind = Kind::output;
        if (part.tag == RunRecord::omittedTag || part.tag == RunRecord::droppedTag) {
            text = part.tag == RunRecord::omittedTag ? gapText(part.omitted)
                                                     : droppedText(part.stream, part.omitted);
            // A mark stands on a line of its own.
            if (!plainOutput.isEmpty() && !plainOutput.endsWith(QLatin1Char('\n'))) {
                // plainOutput holds everything before this part, so its last character tells
                // whether a line is open: after "abc" the mark gets a line break in front, after
                // "abc" and a line end it does not.
                text.prepend(QLatin1Char('\n'));
            }
            text += QLatin1Char('\n');
            kind = Kind::gap;
        } else {
            text = QString::fromUtf8(part.bytes);
            if (part.tag == RunRecord::errorTag) {
                kind = Kind::error;
            }
        }
        // Append first: the move on the next line leaves `text` without its content.
        plainOutput += text;
        pendingParts.push_back({kind, std::move(text)});
    }
    if (!error.isEmpty()) {
        // A damaged record shows what is intact of it, then says so on a line of its own.
        QString text =
            tr("[The record is damaged, so the output is shown only in part: %1]").arg(error) +
            QLatin1Char('\n');
        if (!plainOutput.isEmpty() && !plainOutput.endsWith(QLatin1Char('\n'))) {
            text.prepend(QLatin1Char('\n'));
        }
        plainOutput += text;
        pendingParts.push_back({Kind::gap, std::move(text)});
    }
    copyValue->setEnabled(!plainOutput.isEmpty());
    if (plainOutput.isEmpty()) {
        outputValue->setPlaceholderText(tr("The run wrote nothing."));
    }
    // Called with an empty queue too, since appendSlice() is what sets `loaded` and emits
    // loadFinished().
    appendSlice();
}

void HistoryLogViewController::appendSlice() {
    // Indexed by Kind: output is 0, error 1 and gap 2, so a new kind needs a larger array. The
    // entry for output stays unset and takes the view's normal text colour.
    QTextCharFormat formats[3];
    formats[int(Kind::error)].setForeground(errorColour(outputValue->palette()));
    formats[int(Kind::gap)].setFontItalic(true);
    formats[int(Kind::gap)].setForeground(outputValue->palette().color(QPalette::PlaceholderText));
    // A cursor on the document can insert although the view is read-only, which stops only the
    // user's edits.
    QTextCursor cursor(outputValue->document());
    cursor.movePosition(QTextCursor::End);
    // One edit block per slice lets the document update its layout once instead of after each
    // insertion.
    cursor.beginEditBlock();
    // Parts share the budget of 65536 characters: after one of 40000, a part of 50000 gets at most
    // 25536 now and the rest stays at the front of the queue.
    qsizetype budget = sliceLength;
    while (budget > 0 && !pendingParts.empty()) {
        // These are references into the front element and dangle after pop_front(), hence the
        // `continue` right behind it.
        auto& [kind, text] = pendingParts.front();
        if (text.size() <= budget) {
            budget -= text.size();
            cursor.insertText(text, formats[int(kind)]);
            pendingParts.pop_front();
            continue;
        }
        // Cut after a line end near the budget, so that lines are laid out whole.
        qsizetype cut = text.lastIndexOf(QLatin1Char('\n'), budget - 1) + 1;
        // No line end within the budget gives -1 + 1 = 0, and the text is cut at the budget
        // itself; otherwise a cut of 0 would insert nothing and the queue would never empty. With
        // a budget of 10 and line ends at 3 and 12, the cut is 4.
        if (cut <= 0) {
            cut = budget;
        }
        cursor.insertText(text.left(cut), formats[int(kind)]);
        text.remove(0, cut);
        // Ends the slice even if the cut fell short of the budget; going on would split the next
        // line for the sake of the remainder.
        budget = 0;
    }
    cursor.endEditBlock();
    // The timer has the pane as its context, so a pane destroyed halfway gets no further slice.
    if (!pendingParts.empty()) {
        // The window answers between slices: a record can hold 10 MiB.
        QTimer::singleShot(0, this, [this] { appendSlice(); });
        return;
    }
    // A run that failed (or did not end well) says why at its end: opened there; else at the
    // start.
    const RunOutcome::State state = HistoryRun::stateOf(runValue->summary());
    const bool atEnd = state != RunOutcome::State::succeeded || runValue->summary().endUnknown;
    outputValue->moveCursor(atEnd ? QTextCursor::End : QTextCursor::Start);
    if (atEnd) {
        QScrollBar* bar = outputValue->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
    // Set before the signal, so that a slot sees isLoaded() as true.
    loaded = true;
    emit loadFinished();
}

// Starts at once if every declared parameter has a usable recorded value and the executor accepts
// them; otherwise the prompt takes over with the values found so far.
void HistoryLogViewController::runAgain() {
    const RunSummary& summary = runValue->summary();
    const ScriptPtr script = scriptOf(summary, store);
    if (!script || !executor) {
        updateRunAgain();
        return;
    }
    // Captures nothing, so it stays valid even if it is called after the pane is gone.
    const auto logFailure = [](const ExecutionResult& result) {
        if (!result) {
            AppLogger::error(result.error(), "runAgain()", __LINE__);
        }
    };
    const ScriptOptions options = executor->optionsStore()
                                      ? executor->optionsStore()->options(script->id())
                                      : ScriptOptions{};
    // The values recorded for parameters the script still declares. A secret's value is never
    // recorded, and a parameter declared since has none: then the form asks, as a start does.
    QMap<QString, QString> given;
    bool complete = true;
    // The loop goes over the declared parameters, so a recorded one that is no longer declared is
    // dropped. If host and port were recorded and the script now declares host and user, only host
    // is passed on, and the missing user makes `complete` false.
    for (const ScriptParameter& declared : options.parameters) {
        const auto recorded =
            std::find_if(summary.parameters.begin(), summary.parameters.end(),
                         [&declared](const auto& pair) { return pair.first == declared.name; });
        if (recorded != summary.parameters.end() && !declared.isSecret()) {
            given.insert(declared.name, recorded->second);
        } else {
            complete = false;
        }
    }
    const StartRequest request{script, RunOrigin::window, given, summary.arguments, {}};
    if (complete) {
        const ExecutionResult result = executor->start(request);
        // Only a rejected parameter leads on to the prompt, where new values can help. Success and
        // other errors end here; logFailure() writes nothing for a success.
        if (result || !isError(result.error(), ExecutorManagerError::badParameter)) {
            logFailure(result);
            return;
        }
    }
    // Values that no longer fit the declarations are asked for, as a start does.
    ParameterPrompt::start(*executor, request, logFailure, window());
}

void HistoryLogViewController::copyOutput() {
    // Without output the clipboard keeps what it holds. Otherwise the copy is whole, marks
    // included, even while slices are still going into the view.
    if (!plainOutput.isEmpty()) {
        QGuiApplication::clipboard()->setText(plainOutput);
    }
}
