#include "LogViewerViewController.h"

#include "HVCodeEditorTextView.h"
#include "PaneAlert.h"
#include "RunOutcome.h"
#include "RunStateIcon.h"
#include "RunningScript.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>

namespace {

// The tail of the shown text that is remembered to recognise a log that only grew.
constexpr qsizetype checkedTail = 256;
// The line about earlier output is rewritten at most this often (it counts the kept text).
constexpr qint64 trimmedLabelInterval = 500;

// Where the last `lines` lines of a text start (0 when it has fewer).
qsizetype startOfLastLines(QStringView text, qsizetype lines) {
    qsizetype at = text.size();
    // A newline at the very end closes the last line and starts no new one, so it is passed over.
    // With "a\nb\nc\n" and two lines, the scan meets the newlines at 3 and 1 and returns 2, the
    // start of "b\nc\n".
    if (at > 0 && text.back() == QLatin1Char('\n')) {
        --at;
    }
    for (qsizetype seen = 0; at > 0; --at) {
        if (text[at - 1] == QLatin1Char('\n') && ++seen == lines) {
            return at;
        }
    }
    return 0;
}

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
    // A reason ("Could not start: …" with a long path) wraps in the pane's width instead of
    // widening the pane, which would push the sidebar narrower.
    outcome->setWordWrap(true);
    outcome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    outcomeLabelValue = outcome;
    header->addWidget(label);
    header->addSpacing(12);
    header->addWidget(outcomeIcon, 0, Qt::AlignTop);
    header->addWidget(outcome, 1);
    header->addWidget(stop);
    layout->addLayout(header);

    // A line above the log when earlier output is not shown, with the ways to the whole.
    trimmedBar = new QWidget(this);
    trimmedBar->setObjectName(QStringLiteral("trimmedBar"));
    auto* trimmedRow = new QHBoxLayout(trimmedBar);
    trimmedRow->setContentsMargins(0, 0, 0, 0);
    auto* trimmed = new QLabel(trimmedBar);
    trimmed->setObjectName(QStringLiteral("trimmedLabel"));
    trimmed->setWordWrap(true);
    trimmedLabelValue = trimmed;
    openFullLogValue = new QPushButton(tr("Open Full Log"), trimmedBar);
    openFullLogValue->setObjectName(QStringLiteral("openFullLogButton"));
    saveLogValue = new QPushButton(tr("Save Log As…"), trimmedBar);
    saveLogValue->setObjectName(QStringLiteral("saveLogButton"));
    trimmedRow->addWidget(trimmed, 1);
    trimmedRow->addWidget(openFullLogValue);
    trimmedRow->addWidget(saveLogValue);
    connect(openFullLogValue, &QPushButton::clicked, this, &LogViewerViewController::openFullLog);
    connect(saveLogValue, &QPushButton::clicked, this, &LogViewerViewController::saveLogAs);
    trimmedBar->hide();
    layout->addWidget(trimmedBar);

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
    if (running && running->neverStarted()) {
        // The log is one sentence saying why: it wraps instead of running past the edge.
        editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    }
    connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &LogViewerViewController::scrolled);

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
        // "Stopping…" says when the run can be forced.
        connect(running.get(), &RunningScript::stopStateChanged, this,
                &LogViewerViewController::updateOutcomeLabel);
        connect(running.get(), &RunningScript::ended, this,
                &LogViewerViewController::updateRunningFromLabel);
    }
}

LogViewerViewController::~LogViewerViewController() {
    updateTimer.stop();
    // Cancelled here and not left to the guarded pointer, which is cleared only in the base class
    // destructor, when the members that `updateLog` uses are already gone.
    logSubscription.cancel();
}

QString LogViewerViewController::formatElapsedTime(double seconds) {
    // Fractions of a second are cut off, not rounded. 3725.9 seconds become 3725, that is 1 hour,
    // 62 % 60 = 2 minutes and 5 seconds, shown as " 1h02m05s"; the hours are padded with a space
    // to two places.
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
    // Until the process has ended, also while it ignores a stop.
    if (running->isRunning() || RunOutcome::of(*running).state() == RunOutcome::State::stopping) {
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
    // An empty text takes the icon away as well, so that no icon stands without its words.
    if (text.isEmpty()) {
        outcomeIconValue->hide();
        return;
    }
    // The icon is as high as a line of the label's font, and drawn for the screen's pixel ratio so
    // that it stays sharp.
    const int side = outcomeLabelValue->fontMetrics().height();
    outcomeIconValue->setPixmap(
        RunStateIcon::forState(outcome.state()).pixmap(QSize(side, side), devicePixelRatioF()));
    outcomeIconValue->show();
}

void LogViewerViewController::updateLog(const QString& text) {
    if (!codeEditorViewValue) {
        return;
    }
    // The log only grows at its end, and loses its start when long: a text that holds the
    // remembered tail at the same place of the whole output extends the one received, and only
    // the new part is added. Anything else replaces it.
    const qsizetype logStart = running ? running->droppedLength() : 0;
    // `text` is all the output still kept, not just an addition. With 1000 characters received
    // before and 200 dropped since, the new part starts at 800; a text of 900 then adds 100 and
    // `shownLength` becomes 1100. A negative result means that the log dropped text never received
    // here, so there is a gap and the text must replace the old one.
    qsizetype from = shownLength - logStart; // where the new part starts in `text`
    bool extends = from >= 0 && from <= text.size();
    if (extends) {
        // When the log has dropped part of the remembered tail, only the rest is compared: with
        // `from` at 100, the last 100 characters. At 0 nothing is left to compare, and the text
        // counts as an extension.
        const qsizetype checked = qMin(from, shownTail.size());
        extends = QStringView(text).sliced(from - checked, checked) ==
                  QStringView(shownTail).last(checked);
    }
    if (!extends) {
        // What waits belongs to the replaced text and goes at once; the editor is cleared by the
        // next slice, which sees `pendingClear`. Output before `logStart` can't be shown any more,
        // so it counts as trimmed.
        pending.clear();
        pendingLines = 0;
        pendingClear = true;
        trimmedLength = logStart;
        from = 0;
    }
    const QStringView added = QStringView(text).sliced(from);
    shownLength = logStart + text.size();
    const qsizetype tail = qMin(checkedTail, text.size());
    shownTail = text.sliced(text.size() - tail, tail);
    // Without new text only the label may need a change. An empty text that replaces another must
    // go on, though, or the old log would stay in the editor.
    if (added.isEmpty() && !pendingClear) {
        updateTrimmedLabel();
        return;
    }
    pending += added;
    pendingLines += added.count(QLatin1Char('\n'));
    boundPending();
    appendPendingSlice();
}

// What waits beyond what the editor can show is of no use: only the end of it is kept, and
// the editor then starts again with that end.
void LogViewerViewController::boundPending() {
    const qsizetype oldLength = pending.size();
    // The cut moves on to the next line start, unless that would leave nothing. With a limit of 16
    // and 20 characters waiting, the cut is at 4; a newline at 6 moves it to 7 and keeps 13, while
    // one at 19, the last character, leaves it at 4.
    if (pending.size() > maximumShownLength) {
        qsizetype cut = pending.size() - maximumShownLength;
        const qsizetype lineStart = pending.indexOf(QLatin1Char('\n'), cut);
        cut = lineStart >= 0 && lineStart + 1 < pending.size() ? lineStart + 1 : cut;
        pending.remove(0, cut);
    }
    // `pendingLines` still includes lines removed just above. That does no harm: if no more lines
    // are left than the limit, `startOfLastLines` returns 0 and nothing is cut.
    if (pendingLines > maximumShownLines) {
        pending.remove(0, startOfLastLines(pending, maximumShownLines));
    }
    // The kept end no longer joins the text in the editor, so the editor has to start again. With
    // 5000 characters received and 2000 kept, `trimmedLength` becomes 3000, the place in the whole
    // output where `pending` starts.
    if (pending.size() != oldLength) {
        pendingLines = pending.count(QLatin1Char('\n'));
        pendingClear = true;
        trimmedLength = shownLength - pending.size();
    }
}

void LogViewerViewController::scheduleSlice() {
    if (sliceScheduled) {
        return;
    }
    sliceScheduled = true;
    // A zero timer fires once the event loop is reached again, so input and painting get their
    // turn between slices. With `this` as context it is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Reset before the call, which may itself schedule the next slice.
        sliceScheduled = false;
        appendPendingSlice();
    });
}

void LogViewerViewController::scrolled() {
    // Scroll bar changes made by `appendPendingSlice` are not the reader's and must not change
    // `followEnd`.
    if (adjustingView || !codeEditorViewValue) {
        return;
    }
    QScrollBar* bar = codeEditorViewValue->verticalScrollBar();
    followEnd = bar->value() >= bar->maximum();
    // Back at the end, the text held back while the editor was full starts to flow again.
    if (followEnd && isAppendPending()) {
        scheduleSlice();
    }
}

void LogViewerViewController::appendPendingSlice() {
    HVCodeEditorTextView* editor = codeEditorViewValue;
    if (!editor || (pending.isEmpty() && !pendingClear)) {
        return;
    }
    QTextDocument* document = editor->document();
    // Scrolled up in a full editor: adding would push the lines read away. They wait.
    const bool full = document->blockCount() + pendingLines > maximumShownLines ||
                      document->characterCount() + pending.size() > maximumShownLength;
    // The waiting text stays in `pending`, where `boundPending` limits it. Only the label is
    // renewed, and no slice is scheduled; otherwise the zero timer would run without pause and get
    // nowhere.
    if (!followEnd && full) {
        updateTrimmedLabel();
        return;
    }
    // Set before the first change to the document, since clearing, inserting and trimming can move
    // the scroll bar too, not only the `setValue` at the end.
    adjustingView = true;
    // The selection, the caret and the scroll position, to be set again.
    const QTextCursor before = editor->textCursor();
    // Kept as plain numbers, because a text cursor that stands at the end of the document moves
    // along with text inserted there.
    const int anchor = before.anchor();
    const int position = before.position();
    QScrollBar* bar = editor->verticalScrollBar();
    const int scrollValue = bar->value();

    int removedChars = 0;
    int removedBlocks = 0;
    if (pendingClear) {
        // The document counts one character more than its text, for the end of the last block;
        // hence the minus one here and below.
        removedChars = document->characterCount() - 1;
        removedBlocks = document->blockCount() - 1;
        document->clear();
        pendingClear = false;
    }
    if (!pending.isEmpty()) {
        qsizetype length = qMin(pending.size(), appendSliceLength);
        // At most so many lines: each one costs the editor more than its characters do.
        qsizetype lines = 0;
        for (qsizetype at = pending.indexOf(QLatin1Char('\n')); at >= 0 && at < length;
             at = pending.indexOf(QLatin1Char('\n'), at + 1)) {
            // A slice that reaches the line limit ends right after that newline, so it needs no
            // adjusting below.
            if (++lines == defaultAppendSliceLines) {
                length = at + 1;
                break;
            }
        }
        if (length < pending.size() && lines < defaultAppendSliceLines) {
            // End the slice after a line where one ends near the limit.
            const qsizetype lineEnd = pending.lastIndexOf(QLatin1Char('\n'), length - 1);
            // Going back is worth it only in the second half of the slice. With a limit of 100, a
            // last newline at 80 gives a slice of 81; one at 30 is ignored and the line is split
            // at 100, so that long lines don't lead to many tiny slices.
            if (lineEnd > length / 2) {
                length = lineEnd + 1;
            }
        }
        const QStringView slice = QStringView(pending).first(length);
        // Counted before `pending` is shortened, because `slice` is only a view into it.
        pendingLines -= slice.count(QLatin1Char('\n'));
        QTextCursor end(document);
        end.movePosition(QTextCursor::End);
        end.insertText(slice.toString());
        pending.remove(0, length);
        const auto [chars, blocks] = trimShownText();
        removedChars += chars;
        removedBlocks += blocks;
    }
    updateTrimmedLabel();

    const int length = document->characterCount() - 1;
    // Text removed at the start moves all positions down by as much. A caret at 200 goes to 120
    // when 80 characters are cut; one at 50 was inside the cut and goes to 0.
    const int newAnchor = qBound(0, anchor - removedChars, length);
    const int newPosition = qBound(0, position - removedChars, length);
    const QTextCursor current = editor->textCursor();
    if (current.anchor() != newAnchor || current.position() != newPosition) {
        QTextCursor after(document);
        after.setPosition(newAnchor);
        // Position set second and with the anchor kept, so that a selection made backwards stays
        // backwards.
        after.setPosition(newPosition, QTextCursor::KeepAnchor);
        editor->setTextCursor(after);
    }
    // A view that follows the end goes on doing so; otherwise it stays on the same lines.
    bar->setValue(followEnd ? bar->maximum() : qMax(0, scrollValue - removedBlocks));
    adjustingView = false;

    if (isAppendPending()) {
        scheduleSlice();
    }
}

std::pair<int, int> LogViewerViewController::trimShownText() {
    QTextDocument* document = codeEditorViewValue->document();
    const int shown = document->characterCount() - 1;
    const int blocks = document->blockCount();
    if (shown <= maximumShownLength && blocks <= maximumShownLines) {
        return {0, 0};
    }
    // Cut a sixteenth more than needed at once, at a line start, so that trimming stays rare
    // (and each cut short: removing a line costs about as much as adding one).
    int cutBlock = 0;
    // With a limit of 1600 lines and 1650 present, the cut is at block 50 + 100 = 150. That leaves
    // 1500, so another 100 lines fit before the next trim.
    if (blocks > maximumShownLines) {
        cutBlock = blocks - maximumShownLines + maximumShownLines / 16;
    }
    if (shown > maximumShownLength) {
        const QTextBlock byLength = document->findBlock(
            static_cast<int>(shown - maximumShownLength + maximumShownLength / 16));
        // The position found may lie inside a block, so the cut goes to the start of the following
        // one. When both limits are exceeded, the later cut wins, since it satisfies both.
        cutBlock = qMax(cutBlock, byLength.blockNumber() + 1);
    }
    // The last block is always kept. A text of one single line therefore has its cut at 0 and is
    // left whole.
    const QTextBlock first = document->findBlockByNumber(qMin(cutBlock, blocks - 1));
    const int cut = first.position();
    if (cut <= 0) {
        return {0, 0};
    }
    QTextCursor head(document);
    head.setPosition(0);
    head.setPosition(cut, QTextCursor::KeepAnchor);
    head.removeSelectedText();
    trimmedLength += cut;
    return {cut, first.blockNumber()};
}

void LogViewerViewController::updateTrimmedLabel() {
    if (!trimmedLabelValue) {
        return;
    }
    using State = OutputCapture::LogFileStatus::State;
    const bool haveLogFile = running && !running->logFilePath().isEmpty();
    const OutputCapture::LogFileStatus file =
        haveLogFile ? running->logFileStatus() : OutputCapture::LogFileStatus{};
    const bool fileCut = file.state == State::limited || file.state == State::failed;
    // A log file cut short is told even when the window shows the whole output.
    if (trimmedLength == 0 && !fileCut) {
        trimmedBar->hide();
        return;
    }
    // The count goes through the kept text: not at every slice.
    if (trimmedBar->isVisibleTo(this) && trimmedLabelClock.isValid() &&
        trimmedLabelClock.elapsed() < trimmedLabelInterval && !pending.isEmpty()) {
        return;
    }
    trimmedLabelClock.start();
    QStringList parts;
    if (trimmedLength > 0) {
        const qint64 earlier = running ? running->bytesBefore(trimmedLength) : trimmedLength;
        parts << tr("%1 of earlier output not shown.")
                     .arg(QLocale().formattedDataSize(earlier, 1, QLocale::DataSizeSIFormat));
    }
    bool haveFile = false;
    if (haveLogFile) {
        haveFile = file.state != State::none && QFileInfo::exists(running->logFilePath());
        const QString size =
            QLocale().formattedDataSize(file.bytesWritten, 1, QLocale::DataSizeSIFormat);
        if (file.state == State::limited) {
            parts << tr("The full log holds only the first %1 of the output (its size limit, "
                        "or the room left on its disk).")
                         .arg(size);
        } else if (file.state == State::failed) {
            parts << tr("The full log holds only the first %1 of the output: %2.")
                         .arg(size, QString::fromLocal8Bit(::strerror(file.error)));
        }
    }
    openFullLogValue->setEnabled(haveFile);
    saveLogValue->setEnabled(haveFile);
    trimmedLabelValue->setText(parts.join(QLatin1Char(' ')));
    trimmedBar->show();
}

void LogViewerViewController::openFullLog() {
    if (running && !running->logFilePath().isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(running->logFilePath()));
    }
}

void LogViewerViewController::saveLogAs() {
    if (!running || running->logFilePath().isEmpty()) {
        return;
    }
    const QString suggested =
        QDir::home().filePath(running->name().isEmpty() ? tr("Log") : running->name()) +
        QStringLiteral(".log");
    const QString destination = QFileDialog::getSaveFileName(this, tr("Save Log As"), suggested);
    // The dialog returns an empty name when it is cancelled.
    if (destination.isEmpty()) {
        return;
    }
    QPointer<LogViewerViewController> self(this);
    copyLogTo(destination, [self](const QString& error) {
        // Success is silent, and an alert needs a living view as its parent.
        if (!self || error.isEmpty()) {
            return;
        }
        PaneAlert alert;
        alert.style = PaneAlert::Style::warning;
        alert.messageText = tr("The log couldn't be saved.");
        alert.informativeText = error;
        alert.buttons = {tr("OK")};
        alert.runModal(self);
    });
}

void LogViewerViewController::copyLogTo(const QString& destination,
                                        std::function<void(const QString& error)> done) {
    const QString source = running ? running->logFilePath() : QString();
    // Handed through the worker untested; it is looked at only in the queued call below, on the
    // thread that could destroy the view.
    QPointer<LogViewerViewController> self(this);
    // A log can be a gigabyte: it is copied by a worker, in an atomic write.
    QThreadPool::globalInstance()->start([source, destination, self, done] {
        QString error;
        QFile in(source);
        QSaveFile out(destination);
        if (!in.open(QIODevice::ReadOnly)) {
            error = in.errorString();
        } else if (!out.open(QIODevice::WriteOnly)) {
            error = out.errorString();
        } else {
            QByteArray buffer(1024 * 1024, Qt::Uninitialized);
            for (;;) {
                const qint64 n = in.read(buffer.data(), buffer.size());
                if (n < 0) {
                    error = in.errorString();
                    break;
                }
                // Zero is the end of the file as it stands at this moment.
                if (n == 0) {
                    break;
                }
                // A short write, as on a full disk, counts as a failure.
                if (out.write(buffer.constData(), n) != n) {
                    error = out.errorString();
                    break;
                }
            }
            // Only `commit` puts the copy in the place of the destination. After an error it is
            // not called, and `QSaveFile` discards the partial copy, leaving a file already there
            // as it was.
            if (error.isEmpty() && !out.commit()) {
                error = out.errorString();
            }
        }
        // `done` may open an alert, and widgets belong to the main thread, so the result is queued
        // to the application object there. If the view was closed during the copy, `done` is not
        // called, though the copy itself is finished.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done, error] {
                if (self && done) {
                    done(error);
                }
            },
            Qt::QueuedConnection);
    });
}

void LogViewerViewController::setCurrentDateProvider(std::function<QDateTime()> provider) {
    // Must be callable: an empty function would throw as soon as the label of a running script
    // asks for the time.
    currentDate = std::move(provider);
    updateRunningFromLabel();
}

void LogViewerViewController::setMaximumShownLength(qsizetype length) {
    // At least 16, so that the extra sixteenth in `trimShownText` comes to one character or more.
    // Text already in the editor is not trimmed here but when the next slice is added.
    maximumShownLength = qMax<qsizetype>(16, length);
}

void LogViewerViewController::setMaximumShownLines(int lines) {
    maximumShownLines = qMax(2, lines);
}

void LogViewerViewController::setAppendSliceLength(qsizetype length) {
    // A slice of zero characters would never shorten `pending`, and the slices would be scheduled
    // for ever.
    appendSliceLength = qMax<qsizetype>(1, length);
}
