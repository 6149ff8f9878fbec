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

signals:
    void signalReceived(int signalNumber);

private:
    void readPipe();
    std::vector<int> watched;
    std::unique_ptr<QSocketNotifier> notifier;
};
