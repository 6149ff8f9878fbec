/*
 * Keeps what runs inherit in step with one preference. Construction and each change of the setting
 * go through follow(), which either withdraws the login environment or starts a read on a worker
 * thread. The worker posts its result to the application's thread, where it is applied only if the
 * generation counter still holds the number that read was given. The shared status also steers the
 * flow: a read starts only when it says off.
 */
#include "LoginEnvironmentLoader.h"

#include "AppLogger.h"
#include "LoginEnvironmentStatus.h"
#include "LoginShellEnvironment.h"
#include "PreferenceKeys.h"
#include "RunEnvironment.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTime>

LoginEnvironmentLoader::LoginEnvironmentLoader(QByteArray shell, int timeLimitMs, QObject* parent)
    : QObject(parent), shellValue(std::move(shell)), timeLimit(timeLimitMs) {
    observer = std::make_unique<UserDefaultChangesObserver>(
        QString::fromLatin1(PreferenceKeys::useLoginShellEnvironment),
        [this](UserDefaultChangesObserver&) { follow(); });
    follow();
}

LoginEnvironmentLoader::~LoginEnvironmentLoader() {
    ++generation;
    // The worker shares ownership of the handle, so it can finish its read after this object is
    // gone.
    if (reading) {
        reading->cancel();
    }
    RunEnvironment::setInherited(std::nullopt);
    LoginEnvironmentStatus::shared().set({});
}

void LoginEnvironmentLoader::follow() {
    const bool on = UserDefaults::standard().boolValue(
        QString::fromLatin1(PreferenceKeys::useLoginShellEnvironment));
    const LoginEnvironmentStatus::State state = LoginEnvironmentStatus::shared().value().state;
    if (!on) {
        // A result already queued for delivery now fails the comparison with its own number and is
        // dropped.
        ++generation;
        if (reading) {
            reading->cancel();
            reading.reset();
        }
        RunEnvironment::setInherited(std::nullopt);
        if (state != LoginEnvironmentStatus::State::off) {
            LoginEnvironmentStatus::shared().set({});
        }
        return;
    }
    // In the states reading, read and failed nothing happens: a repeated notification starts no
    // second read, and a failed one is tried again only after the setting went off and on.
    if (state == LoginEnvironmentStatus::State::off) {
        startReading();
    }
}

void LoginEnvironmentLoader::startReading() {
    const QByteArray shell = shellValue.isEmpty() ? qgetenv("SHELL") : shellValue;
    const int read = ++generation;
    LoginEnvironmentStatus::shared().set(
        {LoginEnvironmentStatus::State::reading,
         tr("Reading the environment of %1 as a login shell…").arg(QString::fromLocal8Bit(shell))});
    QPointer<LoginEnvironmentLoader> self(this);
    const int limit = timeLimit;
    if (reading) {
        reading->cancel(); // overtaken: its outcome would be dropped anyway
    }
    reading = std::make_shared<LoginShellEnvironment::Handle>();
    // The worker gets copies and uses no member of the loader; it only passes self on, to be
    // tested on the application's thread.
    QThread* worker = QThread::create([self, shell, read, limit, handle = reading] {
        LoginShellEnvironment::Result result =
            LoginShellEnvironment::read(shell, limit, handle.get());
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) {
            return;
        }
        // Posted to the application object because the loader may be destroyed while the worker
        // still runs.
        QMetaObject::invokeMethod(
            application,
            [self, read, shell, result = std::move(result)]() mutable {
                if (!self || read != self->generation) {
                    return; // turned off (or on again) meanwhile
                }
                self->reading.reset();
                LoginEnvironmentStatus status;
                if (result.variables) {
                    status.state = LoginEnvironmentStatus::State::read;
                    status.text = tr("Scripts get the environment of %1 as a login shell (%2 "
                                     "variables, read at %3).")
                                      .arg(QString::fromLocal8Bit(shell))
                                      .arg(result.variables->size())
                                      .arg(QTime::currentTime().toString(QStringLiteral("HH:mm")));
                    RunEnvironment::setInherited(std::move(result.variables));
                } else {
                    status.state = LoginEnvironmentStatus::State::failed;
                    status.text = result.failure + tr(" Scripts get Tarnwick's own environment.");
                    AppLogger::error(QStringLiteral("login shell environment: ") + result.failure);
                    RunEnvironment::setInherited(std::nullopt);
                }
                // The environment is already in place when the status announces it, and finished()
                // follows both.
                LoginEnvironmentStatus::shared().set(status);
                emit self->finished();
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}
