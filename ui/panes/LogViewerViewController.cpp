#include "LogViewerViewController.h"

#include "HVCodeEditorTextView.h"
#include "RunOutcome.h"
#include "RunStateIcon.h"
#include "RunningScript.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The tail of the shown text that is remembered to recognise a log that only grew.
constexpr qsizetype checkedTail = 256;

} // namespace

LogViewerViewController::LogViewerViewController(RunningScriptPtr runningScript, QWidget* parent)
    : QWidget(parent), running(std::move(runningScript)) {
    setObjectName(QStringLiteral("LogViewerView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto* header = new QHBoxLayout;
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("runningFromLabel"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    runningFromLabelValue = label;
    auto* stop = new QPushButton(tr("Stop"), this);
    stop->setObjectName(QStringLiteral("stopButton"));
    // Stopping is the toolbar's; the button stays hidden and does nothing.
    stopButtonValue = stop;
    // How the run ended, in a label of its own beside the start time.
    auto* outcomeIcon = new QLabel(this);
    outcomeIcon->setObjectName(QStringLiteral("outcomeIcon"));
    outcomeIcon->hide();
    outcomeIconValue = outcomeIcon;
    auto* outcome = new QLabel(this);
    outcome->setObjectName(QStringLiteral("outcomeLabel"));
    outcome->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outcomeLabelValue = outcome;
    header->addWidget(label);
    header->addSpacing(12);
    header->addWidget(outcomeIcon);
    header->addWidget(outcome);
    header->addStretch(1);
    header->addWidget(stop);
    layout->addLayout(header);

    auto* trimmed = new QLabel(this);
    trimmed->setObjectName(QStringLiteral("trimmedLabel"));
    trimmed->setWordWrap(true);
    trimmed->hide();
    trimmedLabelValue = trimmed;
    layout->addWidget(trimmed);

    auto* editor = new HVCodeEditorTextView(this);
    editor->setObjectName(QStringLiteral("codeEditorView"));
    codeEditorViewValue = editor;
    layout->addWidget(editor, 1);

    // Set-up, in order: a read-only editor (still selectable) without highlighting.
    editor->setReadOnly(true);
    editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // No undo history: it would keep every appended text a second time.
    editor->setUndoRedoEnabled(false);
    editor->setSyntaxHighlightEnabled(false);
    editor->setPlaceholderText(tr("No output"));

    if (running) {
        QPointer<LogViewerViewController> self(this);
        logSubscription = running->logs.subscribe([self](const QString& text) {
            if (self) {
                self->updateLog(text);
            }
        });
    }
    label->clear();
    updateRunningFromLabel();
    updateOutcomeLabel();
    stop->hide();
    if (running) {
        updateTimer.stop();
        updateTimer.setInterval(1000);
        connect(&updateTimer, &QTimer::timeout, this,
                &LogViewerViewController::updateRunningFromLabel);
        updateTimer.start();
        // The elapsed time goes as soon as the run ends, not at the next tick.
        connect(running.get(), &RunningScript::isRunningChanged, this,
                &LogViewerViewController::updateRunningFromLabel);
        connect(running.get(), &RunningScript::isRunningChanged, this,
                &LogViewerViewController::updateOutcomeLabel);
        connect(running.get(), &RunningScript::ended, this,
                &LogViewerViewController::updateOutcomeLabel);
    }
}

LogViewerViewController::~LogViewerViewController() {
    updateTimer.stop();
    logSubscription.cancel();
}

QString LogViewerViewController::formatElapsedTime(double seconds) {
    const long long s = static_cast<long long>(std::trunc(seconds));
    const long long hours = s / 3600;
    const long long minutes = (s / 60) % 60;
    const long long secs = s % 60;
    return QString::asprintf("%2lldh%.2lldm%.2llds", hours, minutes, secs);
}

void LogViewerViewController::updateRunningFromLabel() {
    if (!runningFromLabelValue) {
        return;
    }
    if (!running) {
        runningFromLabelValue->clear();
        return;
    }
    const QString date = QLocale().toString(running->startDate(), QLocale::ShortFormat);
    QString text = tr("Start at %1").arg(date);
    if (running->isRunning()) {
        const double seconds =
            static_cast<double>(running->startDate().msecsTo(currentDate())) / 1000.0;
        text += QStringLiteral(", elapsed time: ") + formatElapsedTime(seconds);
    }
    runningFromLabelValue->setText(text);
}

void LogViewerViewController::updateOutcomeLabel() {
    if (!outcomeLabelValue) {
        return;
    }
    const RunOutcome outcome = running ? RunOutcome::of(*running) : RunOutcome();
    const QString text = running ? outcome.text() : QString();
    outcomeLabelValue->setText(text);
    outcomeLabelValue->setAccessibleName(text);
    if (text.isEmpty()) {
        outcomeIconValue->hide();
        return;
    }
    const int side = outcomeLabelValue->fontMetrics().height();
    outcomeIconValue->setPixmap(
        RunStateIcon::forState(outcome.state()).pixmap(QSize(side, side), devicePixelRatioF()));
    outcomeIconValue->show();
}

void LogViewerViewController::updateLog(const QString& text) {
    if (!codeEditorViewValue) {
        return;
    }
    // The log only grows at its end: a text that holds the remembered tail of the shown one at
    // the same place extends it, and only the new part is added. Anything else replaces it.
    const bool extends =
        text.size() >= shownLength &&
        QStringView(text).sliced(shownLength - shownTail.size(), shownTail.size()) == shownTail;
    if (!extends) {
        pending.clear();
        pendingClear = true;
        shownLength = 0;
        trimmedLength = 0;
    }
    const QStringView added = QStringView(text).sliced(shownLength);
    shownLength = text.size();
    const qsizetype tail = qMin(checkedTail, shownLength);
    shownTail = text.sliced(shownLength - tail, tail);
    if (added.isEmpty() && !pendingClear) {
        return;
    }
    QTextDocument* document = codeEditorViewValue->document();
    const qsizetype shown = pendingClear ? 0 : document->characterCount() - 1;
    const qsizetype keep = maximumShownLength / 2;
    if (shown + pending.size() + added.size() > maximumShownLength &&
        pending.size() + added.size() > keep) {
        // More new text than the editor keeps: the editor starts again with the end of it,
        // from the start of a line.
        if (!pendingClear) {
            trimmedLength += shown;
        }
        pendingClear = true;
        if (added.size() >= keep) {
            qsizetype from = added.size() - keep;
            const qsizetype lineStart = added.indexOf(QLatin1Char('\n'), from);
            from = lineStart >= 0 && lineStart + 1 < added.size() ? lineStart + 1 : from;
            trimmedLength += pending.size() + from;
            pending = added.sliced(from).toString();
        } else {
            pending += added;
            qsizetype from = pending.size() - keep;
            const qsizetype lineStart = pending.indexOf(QLatin1Char('\n'), from);
            from = lineStart >= 0 && lineStart + 1 < pending.size() ? lineStart + 1 : from;
            trimmedLength += from;
            pending.remove(0, from);
        }
    } else {
        pending += added;
    }
    // A small append goes in at once; a large one in slices, one per turn of the event loop, so
    // that the window never waits for the whole of it.
    appendPendingSlice();
}

void LogViewerViewController::appendPendingSlice() {
    HVCodeEditorTextView* editor = codeEditorViewValue;
    if (!editor || (pending.isEmpty() && !pendingClear)) {
        return;
    }
    QTextDocument* document = editor->document();
    // The selection, the caret and the scroll position, to be set again.
    const QTextCursor before = editor->textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    QScrollBar* bar = editor->verticalScrollBar();
    const bool following = bar->maximum() > 0 && bar->value() == bar->maximum();
    const int scrollValue = bar->value();

    int removedChars = 0;
    int removedBlocks = 0;
    if (pendingClear) {
        removedChars = document->characterCount() - 1;
        removedBlocks = document->blockCount() - 1;
        document->clear();
        pendingClear = false;
    }
    if (!pending.isEmpty()) {
        qsizetype length = qMin(pending.size(), appendSliceLength);
        if (length < pending.size()) {
            // End the slice after a line where one ends near the limit.
            const qsizetype lineEnd = pending.lastIndexOf(QLatin1Char('\n'), length - 1);
            if (lineEnd > length / 2) {
                length = lineEnd + 1;
            }
        }
        QTextCursor end(document);
        end.movePosition(QTextCursor::End);
        end.insertText(pending.first(length));
        pending.remove(0, length);
        const auto [chars, blocks] = trimShownText();
        removedChars += chars;
        removedBlocks += blocks;
    }
    updateTrimmedLabel();

    const int length = document->characterCount() - 1;
    const int newAnchor = qBound(0, anchor - removedChars, length);
    const int newPosition = qBound(0, position - removedChars, length);
    const QTextCursor current = editor->textCursor();
    if (current.anchor() != newAnchor || current.position() != newPosition) {
        QTextCursor after(document);
        after.setPosition(newAnchor);
        after.setPosition(newPosition, QTextCursor::KeepAnchor);
        editor->setTextCursor(after);
    }
    // A view scrolled to the end follows the log; otherwise it stays on the same lines.
    bar->setValue(following ? bar->maximum() : qMax(0, scrollValue - removedBlocks));

    if (!pending.isEmpty() && !sliceScheduled) {
        sliceScheduled = true;
        QTimer::singleShot(0, this, [this] {
            sliceScheduled = false;
            appendPendingSlice();
        });
    }
}

std::pair<int, int> LogViewerViewController::trimShownText() {
    QTextDocument* document = codeEditorViewValue->document();
    const int shown = document->characterCount() - 1;
    if (shown <= maximumShownLength) {
        return {0, 0};
    }
    // Cut a quarter at once, at a line start, so that trimming stays rare.
    const QTextBlock last =
        document->findBlock(static_cast<int>(shown - maximumShownLength * 3 / 4));
    const int cut = last.position();
    if (cut <= 0) {
        return {0, 0};
    }
    const int blocks = last.blockNumber();
    QTextCursor head(document);
    head.setPosition(0);
    head.setPosition(cut, QTextCursor::KeepAnchor);
    head.removeSelectedText();
    trimmedLength += cut;
    return {cut, blocks};
}

void LogViewerViewController::updateTrimmedLabel() {
    if (!trimmedLabelValue) {
        return;
    }
    if (trimmedLength == 0) {
        trimmedLabelValue->hide();
        return;
    }
    const int lines = codeEditorViewValue ? codeEditorViewValue->document()->blockCount() : 0;
    trimmedLabelValue->setText(
        tr("The log is long: only its last %Ln line(s) are shown.", nullptr, lines));
    trimmedLabelValue->show();
}

void LogViewerViewController::setCurrentDateProvider(std::function<QDateTime()> provider) {
    currentDate = std::move(provider);
    updateRunningFromLabel();
}

void LogViewerViewController::setMaximumShownLength(qsizetype length) {
    maximumShownLength = qMax<qsizetype>(16, length);
}

void LogViewerViewController::setAppendSliceLength(qsizetype length) {
    appendSliceLength = qMax<qsizetype>(1, length);
}
