/*
 * Runs a shell command under a time limit and turns its printed lines into a list of distinct
 * values, or into one error text. The blocking run prepares the environment and folder, then
 * alternates between waiting for output and checking the limits, and judges the exit status before
 * it parses anything. The asynchronous entry does that same run on a new thread and posts the
 * result back through the application object, so an application object must exist.
 */
#include "ChoiceCommand.h"

#include "RunEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <unistd.h>

namespace {

constexpr qint64 outputLimit = 1024 * 1024; // more values than any form can show

// Cuts the command's error output to its first line and 200 characters, short enough to append to
// a message.
QString firstLine(const QByteArray& text) {
    const QString line = QString::fromUtf8(text).trimmed().section(QLatin1Char('\n'), 0, 0);
    return line.left(200);
}

} // namespace

ChoiceCommand::Result ChoiceCommand::run(const QString& command, const RunContext& context,
                                         int limitMs) {
    Result result;
    RunEnvironment environment = RunEnvironment::inherited();
    if (const auto error = environment.apply(context.environment)) {
        result.error = QStringLiteral("Its environment: ") + *error;
        return result;
    }
    environment.set("TARNWICK_TRIGGER", RunOrigins::environmentName(context.origin).toUtf8());
    // An empty folder is let through: QProcess then starts the command in this process's current
    // folder.
    if (!context.workingFolder.isEmpty() && !QFileInfo(context.workingFolder).isDir()) {
        result.error = QStringLiteral("The working folder \u201C%1\u201D does not exist.")
                           .arg(context.workingFolder);
        return result;
    }
    QStringList entries;
    for (const QByteArray& entry : environment.entries()) {
        entries << QString::fromLocal8Bit(entry);
    }
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), command});
    process.setEnvironment(entries);
    process.setWorkingDirectory(context.workingFolder);
    // A command that reads its input gets end of file at once instead of waiting until the time
    // limit.
    process.setStandardInputFile(QProcess::nullDevice());
    // A group of its own, so that a time-out stops what the command started too.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted(limitMs)) {
        result.error = QStringLiteral("The command could not be started: ") + process.errorString();
        return result;
    }
    // Kept now because QProcess forgets the number once the process ends. It is also the group's
    // number, so its negative addresses the whole group.
    const qint64 pid = process.processId();
    QByteArray output;
    QByteArray errors;
    QElapsedTimer clock;
    clock.start();
    bool timedOut = false;
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = limitMs - clock.elapsed();
        // Too much output ends the command as well, but leaves `timedOut` false, so the exit
        // status decides the error then.
        if (left <= 0 || output.size() > outputLimit) {
            timedOut = left <= 0;
            ::kill(-pid, SIGKILL);
            process.waitForFinished(1000);
            break;
        }
        // Waits 100 ms at most, so that both limits are looked at again even when nothing is
        // printed. With 5000 ms allowed and 4950 gone, it waits 50.
        process.waitForReadyRead(int(qMin<qint64>(left, 100)));
        output += process.readAllStandardOutput();
        errors += process.readAllStandardError();
    }
    // Collects what arrived between the last read in the loop and the end of the process.
    output += process.readAllStandardOutput();
    errors += process.readAllStandardError();
    if (timedOut) {
        // Rounds up to whole seconds: 5000 ms reads as 5 s, 1500 ms as 2 s.
        result.error =
            QStringLiteral("The command did not end within %1 s.").arg((limitMs + 999) / 1000);
        return result;
    }
    // A failed command gives no values, even if it printed some before failing.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        result.error =
            process.exitStatus() != QProcess::NormalExit
                ? QStringLiteral("The command was killed.")
                : QStringLiteral("The command ended with status %1.").arg(process.exitCode());
        if (const QString reason = firstLine(errors); !reason.isEmpty()) {
            result.error += QStringLiteral(" ") + reason;
        }
        return result;
    }
    // Keeps the order of first appearance and the spaces around a value. "a\r\nb\n\na" gives a, b.
    for (QString line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        if (!line.trimmed().isEmpty() && !result.values.contains(line)) {
            result.values << line;
        }
    }
    if (result.values.isEmpty()) {
        result.error = QStringLiteral("The command printed no values.");
    }
    return result;
}

void ChoiceCommand::start(const QString& command, const RunContext& context, QObject* receiver,
                          std::function<void(const Result&)> done, int limitMs) {
    QPointer<QObject> target(receiver);
    // Everything is captured by value, since the worker goes on after this call has returned.
    QThread* worker = QThread::create([command, context, target, done, limitMs] {
        const Result result = run(command, context, limitMs);
        // Through the application object, which outlives the worker: the receiver is looked
        // at on its own thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, done, result] {
                if (target) {
                    done(result);
                }
            },
            Qt::QueuedConnection);
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}
