#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <vector>

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the event loop: the handler only writes
// the number into a pipe, so everything else happens on the main thread. One instance per process.
class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit UnixSignalWatcher(std::vector<int> signalNumbers, QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

    // Report each signal once only: after that its default action is back, so that the same
    // signal again ends a process whose orderly end hangs (a library on a dead network share).
    void setReportOnceOnly(bool value) { onceOnly = value; }

signals:
    void signalReceived(int signalNumber);

private:
    void readPipe();
    std::vector<int> watched;
    bool onceOnly = false;
    std::unique_ptr<QSocketNotifier> notifier;
};
