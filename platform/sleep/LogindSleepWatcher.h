#pragma once

#include "SleepWatcher.h"

#include <QString>

// Follows logind's PrepareForSleep(false) on the system bus (or the bus at an address, for
// tests). The connection is made on a thread of its own, so that a slow or absent bus never
// holds up the caller's thread; without a bus it never tells anything.
class LogindSleepWatcher : public SleepWatcher {
    Q_OBJECT
public:
    // `busAddress` empty: the system bus.
    explicit LogindSleepWatcher(QString busAddress = {}, QObject* parent = nullptr);
    ~LogindSleepWatcher() override;

    bool isListening() const { return listeningValue; }

signals:
    // The signal is followed from now on.
    void listening();

private slots:
    void prepareForSleep(bool start);

private:
    QString connectionName;
    bool listeningValue = false;
};
