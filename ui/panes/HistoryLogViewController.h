#pragma once

#include "HistoryRun.h"
#include "RunRecord.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <deque>
#include <optional>
#include <utility>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class RunHistory;
class ScriptExecutorManager;
class ScriptsManager;

// The pane of a recorded run: its name, how it ended, when, how long, from where and with what
// arguments, above its output, read-only, both streams in the order they came (standard error
// in a red tint, marks where output was left out). The record is read off the main thread.
// "Run again" starts the script with the same arguments (while it is still in the library);
// "Copy output" puts the output as text on the clipboard.
class HistoryLogViewController : public QWidget {
    Q_OBJECT
public:
    HistoryLogViewController(HistoryRunPtr run, RunHistory* history, ScriptsManager* store,
                             ScriptExecutorManager* executor, QWidget* parent = nullptr);

    const HistoryRunPtr& run() const { return runValue; }

    void runAgain();
    void copyOutput();

    // The output as plain text, once read (a mark per part left out).
    const QString& outputText() const { return plainOutput; }
    // The output is in the view (or the view tells why it cannot be).
    bool isLoaded() const { return loaded; }

    QLabel* titleLabel() const { return titleValue; }
    QLabel* detailLabel() const { return detailValue; }
    QPlainTextEdit* outputView() const { return outputValue; }
    QPushButton* runAgainButton() const { return runAgainValue; }
    QPushButton* copyOutputButton() const { return copyValue; }

    // The colour standard error is shown in, for the pane's palette.
    static QColor errorColour(const QPalette& palette);
    // "[1,234 bytes of output were left out here]".
    static QString gapText(qint64 bytes);
    static QString droppedText(char stream, qint64 bytes);

signals:
    // The record has been read and shown (or could not be: the view tells why).
    void loadFinished();

private:
    void showRecord(const std::optional<RunRecord>& record, const QString& error);
    void appendSlice();

    enum class Kind { output, error, gap };
    // Text read and not yet in the view; it goes in by slices of this many characters.
    static constexpr qsizetype sliceLength = 64 * 1024;
    std::deque<std::pair<Kind, QString>> pendingParts;
    void updateRunAgain();

    HistoryRunPtr runValue;
    RunHistory* history = nullptr;
    ScriptsManager* store = nullptr;
    ScriptExecutorManager* executor = nullptr;
    QLabel* titleValue = nullptr;
    QLabel* detailValue = nullptr;
    QPlainTextEdit* outputValue = nullptr;
    QPushButton* runAgainValue = nullptr;
    QPushButton* copyValue = nullptr;
    QString plainOutput;
    bool loaded = false;
};
