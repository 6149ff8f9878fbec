/*
 * Keeps runs of one script apart through an flock on a per-script file. The constructor only works
 * out the path; acquireFor opens the file, takes the lock as the policy asks and then writes this
 * process's number into it. A later process that finds the lock taken reads that number to know
 * whom to interrupt.
 */
#include "ScriptRunLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ScriptRunLock::ScriptRunLock(const QString& scriptId) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Without a runtime folder the path stays empty, so open() fails and acquireFor answers
    // unavailable.
    if (!runtime.isEmpty()) {
        // Hex, so that no id can name a path of its own.
        file = runtime + QStringLiteral("/io.tarnwick.Tarnwick/runs/") +
               QString::fromLatin1(scriptId.toUtf8().toHex()) + QStringLiteral(".lock");
    }
}

bool ScriptRunLock::open() {
    if (fd) {
        return true;
    }
    if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).path())) {
        return false;
    }
    QFile::setPermissions(QFileInfo(file).path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Not handed to the script: the lock is this process's, which lives as long as the run.
    fd.reset(::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                    0600));
    return fd.isValid();
}

pid_t ScriptRunLock::holder() const {
    QFile lock(file);
    if (!lock.open(QIODevice::ReadOnly)) {
        return 0;
    }
    bool ok = false;
    // An empty file or other text fails the conversion and counts as no holder.
    const pid_t pid = pid_t(lock.readAll().trimmed().toLongLong(&ok));
    return ok && pid > 0 ? pid : 0;
}

void ScriptRunLock::recordHolder() {
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Emptied first: "99" written over "12345" would otherwise leave "99", a newline and "45",
    // which holder() cannot parse.
    if (::ftruncate(fd.get(), 0) == 0) {
        [[maybe_unused]] const ssize_t written =
            ::pwrite(fd.get(), pid.constData(), size_t(pid.size()), 0);
    }
}

ScriptRunLock::Outcome ScriptRunLock::acquireFor(ScriptOptions::Policy policy) {
    if (policy == ScriptOptions::Policy::allowAnother) {
        return Outcome::acquired; // nothing to keep apart
    }
    if (!open()) {
        return Outcome::unavailable;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        recordHolder();
        return Outcome::acquired;
    }
    if (policy == ScriptOptions::Policy::ignoreNew) {
        return Outcome::ignored;
    }
    if (policy == ScriptOptions::Policy::stopRunning) {
        // Zero must not reach kill, which would signal this process's own group.
        if (const pid_t other = holder(); other > 0 && other != ::getpid()) {
            ::kill(other, SIGINT);
        }
    }
    int status = 0;
    // A handled signal can interrupt the wait, which then starts again.
    do {
        status = ::flock(fd.get(), LOCK_EX);
    } while (status != 0 && errno == EINTR);
    if (status != 0) {
        return Outcome::unavailable;
    }
    recordHolder();
    return Outcome::acquired;
}
