#pragma once

#include "AppError.h"
#include "ExecutionResult.h"
#include "OutputStream.h"
#include "Published.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ChildProcess;
class OutputCapture;

// One run of a script: its child process while attached, whether it runs, and everything the
// process wrote to its standard output and standard error so far.
// Lives on the main thread; every signal and every publication of `logs` happens there.
class RunningScript : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QDateTime startDate READ startDate CONSTANT)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool keep READ keep CONSTANT)
public:
    explicit RunningScript(const QString& name);
    ~RunningScript() override;
    static RunningScriptPtr create(const QString& name);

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

    // The child while attached; cleared when the run is stopped or has ended.
    std::shared_ptr<ChildProcess> process() const { return processValue; }
    void setProcess(std::shared_ptr<ChildProcess> process);

    // Standard output and standard error, appended in arrival order without stream marks,
    // decoded as UTF-8 (a character split across reads is kept whole; bytes that are not
    // UTF-8 become U+FFFD). Only appended to, on the main thread.
    //
    // Appends grow the text in place. A subscriber must not keep a copy of the text it is
    // given beyond its callback (or must drop it before the next append): a second holder
    // makes every append copy the whole log.
    Published<QString> logs;

    // Gives the attached process two pipes for its standard output and error and starts
    // reading them. Call once, after `setProcess` and before the process is launched.
    // Without a process it does nothing; the error is that of creating the pipes.
    [[nodiscard]] std::optional<AppError> startCapturingOutput();

    // Calls `done` on the main thread once everything the pipes hold now is in `logs`; always
    // from the event loop, never from within this call. Output that arrives later is still
    // appended.
    void whenOutputDrained(std::function<void()> done);

    // How the run ended, filled in when the process's end has been handled.
    void recordEnd(std::optional<int> exitCode, std::optional<int> signal);
    void recordStopRequested() { stopRequested = true; }
    bool hasEnded() const { return endDateValue.isValid(); }
    QDateTime endDate() const { return endDateValue; }
    std::optional<int> exitCode() const { return exitCodeValue; }        // a normal exit
    std::optional<int> terminationSignal() const { return signalValue; } // killed by a signal
    bool wasStopped() const { return stopRequested; }                    // the user stopped it

signals:
    void isRunningChanged(bool isRunning);
    // Every chunk read from the pipes, as the script wrote it (not decoded), in read order,
    // on the main thread; all of them before `ended`.
    void outputReceived(OutputStream stream, const QByteArray& bytes);
    // The end of the process has been handled (`exitCode` or `terminationSignal` is set).
    void ended();

private:
    void appendOutput(const QString& text);

    const QString idValue;
    const QString nameValue;
    const QDateTime startDateValue;
    std::shared_ptr<ChildProcess> processValue;
    bool running = false;
    bool keepValue = false;
    std::unique_ptr<OutputCapture> capture;
    QDateTime endDateValue;
    std::optional<int> exitCodeValue;
    std::optional<int> signalValue;
    bool stopRequested = false;
};
