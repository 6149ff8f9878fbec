#pragma once

#include "AppError.h"
#include "ExecutionResult.h"
#include "OutputCapture.h"
#include "OutputStream.h"
#include "Published.h"
#include "RunOrigin.h"
#include "ScriptParameter.h"
#include "UniqueFd.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sys/types.h>

class ChildProcess;

// One run of a script: its child process while attached, whether it runs, the end of what the
// process wrote to its standard output and standard error (the whole of it goes to a log file
// as it arrives), and how far stopping it has gone.
// Lives on the main thread; every signal and every publication of `logs` happens there.
class RunningScript : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QDateTime startDate READ startDate CONSTANT)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool keep READ keep CONSTANT)
public:
    // `id` empty: a new one.
    explicit RunningScript(const QString& name, const QString& id = {});
    ~RunningScript() override;
    static RunningScriptPtr create(const QString& name, const QString& id = {});
    static QString newId();

    // Its own identity (an upper-case UUID), not the script's.
    QString id() const { return idValue; }
    // The script's name when the run started.
    QString name() const { return nameValue; }
    QDateTime startDate() const { return startDateValue; }

    bool isRunning() const { return running; }
    // Notifies on every assignment, even of the same value.
    void setRunning(bool value);

    bool keep() const { return keepValue; }
    void setKeep(bool value) { keepValue = value; }

    // What the run was given, for the history and "Run again": the parameter values that are
    // not secret (a secret's never stays anywhere) and the positional arguments.
    const ParameterValues& parameters() const { return parametersValue; }
    const QStringList& arguments() const { return argumentsValue; }
    void setParameters(ParameterValues parameters, QStringList arguments) {
        parametersValue = std::move(parameters);
        argumentsValue = std::move(arguments);
    }

    // How the run was asked for (none: an entry that never ran, or one made by hand).
    std::optional<RunOrigin> origin() const { return originValue; }
    void setOrigin(RunOrigin origin) { originValue = origin; }

    // The process group the run's process leads, once launched (0 before). Its members can
    // outlive the leader: a stopped script's children, or those it left running.
    pid_t processGroup() const { return processGroupValue; }
    void setProcessGroup(pid_t group) { processGroupValue = group; }
    // Whether any process of that group is still there. Once none is, the number is forgotten:
    // it may later lead another group.
    bool processGroupAlive() const;

    // The child while attached; cleared when the run is stopped or has ended.
    std::shared_ptr<ChildProcess> process() const { return processValue; }
    void setProcess(std::shared_ptr<ChildProcess> process);

    // The end of standard output and standard error, appended in arrival order without stream
    // marks, decoded as UTF-8 (a character split across reads is kept whole; bytes that are
    // not UTF-8 become U+FFFD). Appended to on the main thread; when it would pass the tail
    // length, its start is dropped (at a line start where one is near), down to about half.
    //
    // Appends change the text in place. A subscriber must not keep a copy of the text it is
    // given beyond its callback (or must drop it before the next append): a second holder
    // makes every append copy the whole log.
    Published<QString> logs;

    // At most this many characters stay in `logs` (2 bytes of memory each). Set before the
    // output starts; at least 1024. Without it the whole log stays.
    static constexpr qsizetype wholeLog = std::numeric_limits<qsizetype>::max() / 4;
    static constexpr qsizetype defaultTailLength = wholeLog;
    void setTailLength(qsizetype characters);
    qsizetype tailLength() const { return tailLengthValue; }
    // Without a text log, `logs` stays empty and nothing is decoded: the output exists only
    // as the raw chunks of `outputReceived` (and in the log file). Set before the output
    // starts.
    void setKeepsLogText(bool value) { keepsLogTextValue = value; }
    bool keepsLogText() const { return keepsLogTextValue; }
    // What has been dropped from the start of `logs`: characters, and their size as UTF-8.
    qsizetype droppedLength() const { return droppedCharacters; }
    qint64 droppedBytes() const { return droppedUtf8Bytes; }
    // The size as UTF-8 of the output before a position of the whole output (in characters,
    // counting the dropped ones); exact within what is kept.
    qint64 bytesBefore(qsizetype position) const;

    // The file that receives the whole output, raw, as it arrives (both streams in read
    // order), up to `limit` bytes. Set before `startCapturingOutput`; the path stays known
    // after the file is removed.
    void setLogFile(const QString& path, UniqueFd file, qint64 limit);
    QString logFilePath() const { return logFilePathValue; }
    // The file's state: its size so far and whether it holds the whole output.
    OutputCapture::LogFileStatus logFileStatus() const;
    // Stops writing the log file and deletes it (the entry is going).
    void removeLogFile();

    // Gives the attached process two pipes for its standard output and error and starts
    // reading them. Call once, after `setProcess` and before the process is launched.
    // Without a process it does nothing; the error is that of creating the pipes.
    [[nodiscard]] std::optional<AppError> startCapturingOutput();

    // Calls `done` on the main thread once everything the pipes hold now is in `logs`; always
    // from the event loop, never from within this call. Output that arrives later is still
    // appended.
    void whenOutputDrained(std::function<void()> done);

    // For a handler of `outputReceived` that keeps the chunk to write it on a thread of its
    // own: until the hold goes, its bytes count as output not yet done with, and the reading
    // of the script's output waits (the script with it, on its full pipe) while too much is.
    // Take it within the handler's call. An empty hold before the capture starts.
    OutputBacklog::Hold holdOutput(qint64 bytes);

    // How the run ended, filled in when the process's end has been handled.
    void recordEnd(std::optional<int> exitCode, std::optional<int> signal);
    void recordStopRequested() { stopRequested = true; }
    bool hasEnded() const { return endDateValue.isValid(); }
    QDateTime endDate() const { return endDateValue; }
    std::optional<int> exitCode() const { return exitCodeValue; }        // a normal exit
    std::optional<int> terminationSignal() const { return signalValue; } // killed by a signal
    bool wasStopped() const { return stopRequested; }                    // the user stopped it

    // A stopped run that has not ended some time later can be forced (SIGTERM, then SIGKILL).
    // Each change notifies `stopStateChanged`.
    void setForceStopAvailable(bool value);
    bool canForceStop() const { return forceStopAvailable && !hasEnded() && !forced; }
    void recordForceStopRequested();
    bool wasForced() const { return forced; }
    // Stopped because it reached its time limit.
    void recordTimedOut() { timedOut = true; }
    bool wasTimedOut() const { return timedOut; }

    // An entry for a start that failed: no process ever ran. It has ended at once, and its log
    // is `reason` (a sentence for the user), so that the failure can be shown as a run is.
    void recordStartFailure(const QString& reason);
    bool neverStarted() const { return neverStartedValue; }

signals:
    void isRunningChanged(bool isRunning);
    // Every chunk read from the pipes, as the script wrote it (not decoded), in read order,
    // on the main thread; all of them before `ended`. The reading waits while a handler runs:
    // one that keeps the chunk for later takes `holdOutput` for it.
    void outputReceived(OutputStream stream, const QByteArray& bytes);
    // Force stop became available, or was used.
    void stopStateChanged();
    // The end of the process has been handled (`exitCode` or `terminationSignal` is set).
    void ended();
    void queuedStartsChanged();

public:
    // Starts of its script waiting for it to end; the executor counts them on the newest run of
    // the script that still goes on, so that the list shows them with it.
    int queuedStarts() const { return queuedStartsValue; }
    void setQueuedStarts(int count);

private:
    int queuedStartsValue = 0;
    void appendOutput(const QString& text);
    void appendToTail(QString& log, const QString& text);

    const QString idValue;
    const QString nameValue;
    const QDateTime startDateValue;
    std::shared_ptr<ChildProcess> processValue;
    bool running = false;
    bool keepValue = false;
    ParameterValues parametersValue;
    QStringList argumentsValue;
    std::optional<RunOrigin> originValue;
    std::unique_ptr<OutputCapture> capture;
    QDateTime endDateValue;
    std::optional<int> exitCodeValue;
    std::optional<int> signalValue;
    bool stopRequested = false;
    bool forceStopAvailable = false;
    bool forced = false;
    bool timedOut = false;
    bool neverStartedValue = false;
    mutable pid_t processGroupValue = 0;
    qsizetype tailLengthValue = defaultTailLength;
    bool keepsLogTextValue = true;
    qsizetype droppedCharacters = 0;
    qint64 droppedUtf8Bytes = 0;
    QString logFilePathValue;
    UniqueFd logFileToWrite; // until the capture takes it
    qint64 logFileLimit = 0;
};
