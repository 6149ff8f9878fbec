#pragma once

#include "AppError.h"
#include "UniqueFd.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;
class QTimer;

// One child process, started with posix_spawn in a process group of its own, with the
// environment and working folder given (else this process's) and this process's standard input.
// Lives on the main thread: `finished` is emitted there once the child has exited and has been
// reaped.
class ChildProcess : public QObject {
    Q_OBJECT
public:
    // `arguments` follow the program as argv[1...]; argv[0] is the program itself.
    ChildProcess(QString program, QStringList arguments);
    ~ChildProcess() override;

    QString program() const { return programPath; }
    QStringList arguments() const { return argumentList; }

    // Write ends that become the child's standard output and standard error; they are closed
    // here once the child has been started (or could not be).
    void setStandardOutput(UniqueFd fd) { outputFd = std::move(fd); }
    void setStandardError(UniqueFd fd) { errorFd = std::move(fd); }
    // "NAME=VALUE" entries instead of this process's environment.
    void setEnvironment(std::vector<QByteArray> entries) { environment = std::move(entries); }
    // The folder the child starts in instead of this process's.
    void setWorkingDirectory(QString folder) { workingDirectory = std::move(folder); }

    // Starts the child; answers the error of the system when it cannot be executed (for
    // example a file without an interpreter line, or an interpreter that does not exist).
    [[nodiscard]] std::optional<AppError> launch();

    // Started and not yet reaped.
    bool isRunning() const { return pid > 0 && !exited; }
    pid_t processId() const { return pid; }
    // Sends SIGINT to the child's process group, as Ctrl-C in a terminal does (then SIGCONT,
    // so that a stopped member gets it too). Only while the child has not been reaped, so that
    // the number cannot belong to another process.
    void interrupt();
    // The same with SIGTERM, then with SIGKILL: the steps of a forced stop.
    void terminate();
    void kill();

    std::optional<int> exitCode() const { return exitCodeValue; }
    std::optional<int> terminationSignal() const { return signalValue; }
    // The exit code, or the number of the signal that ended it (-1 while running).
    int terminationStatus() const;

signals:
    void finished();

private:
    void signalGroup(int signal);
    void checkExited();
    void watchForExit();

    const QString programPath;
    const QStringList argumentList;
    UniqueFd outputFd;
    UniqueFd errorFd;
    std::optional<std::vector<QByteArray>> environment;
    QString workingDirectory;
    pid_t pid = -1;
    UniqueFd pidFd;
    QSocketNotifier* exitNotifier = nullptr; // child of this object
    QTimer* exitPoll = nullptr;              // child of this object, where pidfd is missing
    bool exited = false;
    std::optional<int> exitCodeValue;
    std::optional<int> signalValue;
};
