#pragma once

#include "UniqueFd.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <sys/types.h>

class QSocketNotifier;

// The process of a run handed over to the running instance, followed by the command that waits
// for it, so that the command can outlive the instance: Tarnwick leaves its runs running when it
// quits, and a command that a systemd timer started lives exactly as long as its run (and keeps
// the run's lock), never leaving a run that no policy sees.
class RunProcessWatch : public QObject {
    Q_OBJECT
public:
    // Asks the instance for the run's process (0: not begun, or not known).
    explicit RunProcessWatch(std::function<pid_t()> lookUp, QObject* parent = nullptr);
    ~RunProcessWatch() override;

    // Looks the process up now and again until it is known (a queued start begins later).
    void follow();
    pid_t processId() const { return pid; }
    // The instance is gone: whether the run's process still runs; `ended` comes when it ends.
    bool outlivesInstance();
    // To the run's process group, as the instance would send it.
    void signal(int signalNumber) const;

signals:
    void ended();

private:
    bool learn();
    bool alive() const;

    std::function<pid_t()> lookUp;
    pid_t pid = 0;
    UniqueFd pidFd;
    QTimer poll;
    std::unique_ptr<QSocketNotifier> exitNotifier;
};
