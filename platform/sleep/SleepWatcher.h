#pragma once

#include <QObject>

// Tells when the computer has woken from a suspend or hibernation.
class SleepWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void resumed();
};
