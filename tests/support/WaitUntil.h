#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

// Waits for something that another process, the X server or this thread's event loop brings
// about: checks the condition, keeping this thread's events flowing (process states, bus
// replies, timers) between checks, until it holds or `timeoutMs` have passed. Answers whether
// it holds. The time-out only bounds a failing test: a passing one goes on as soon as the
// condition holds, so keep it generous for a loaded machine.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000,
                      int pollMs = 50) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        if (QCoreApplication::instance()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, pollMs);
        }
        QThread::msleep(static_cast<unsigned long>(pollMs));
    }
    return true;
}
