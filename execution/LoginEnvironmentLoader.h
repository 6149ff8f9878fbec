#pragma once

#include "LoginShellEnvironment.h"
#include "UserDefaultChangesObserver.h"

#include <QByteArray>
#include <QObject>
#include <memory>

// Follows the "use my login shell's environment" setting: when it is on (at start, or when
// turned on), reads the login shell's environment once off the GUI thread and makes it what
// runs inherit; on failure, or when turned off, runs inherit the application's own. The
// outcome goes to LoginEnvironmentStatus::shared().
class LoginEnvironmentLoader : public QObject {
    Q_OBJECT
public:
    // `shell` empty: $SHELL. `timeLimitMs` for tests.
    explicit LoginEnvironmentLoader(QByteArray shell = {}, int timeLimitMs = 5000,
                                    QObject* parent = nullptr);
    ~LoginEnvironmentLoader() override;

signals:
    // A read ended (read or failed), after the status was published.
    void finished();

private:
    void follow();
    void startReading();

    QByteArray shellValue;
    int timeLimit;
    // Counts reads, so that the outcome of one overtaken by a change is dropped.
    int generation = 0;
    std::unique_ptr<UserDefaultChangesObserver> observer;
    // The read in progress: ended when this goes (quitting leaves no hanging shell behind).
    std::shared_ptr<LoginShellEnvironment::Handle> reading;
};
