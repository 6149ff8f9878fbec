#pragma once

#include "RunContext.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

// The command that produces a choice parameter's values when its form opens: the user's own
// command, run by /bin/sh in the script's working folder with the script's environment, on a
// thread of its own so that the form stays live. Each non-empty line it prints is a value; it
// is stopped (its whole process group) at the time limit.
class ChoiceCommand {
public:
    ChoiceCommand() = delete;

    static constexpr int timeLimitMs = 5000;

    struct Result {
        QStringList values;
        QString error; // empty when it gave values: a failure, a time-out or nothing printed
    };

    // Runs it on a worker thread; `done` is called on `receiver`'s thread, unless `receiver`
    // went away first.
    static void start(const QString& command, const RunContext& context, QObject* receiver,
                      std::function<void(const Result&)> done, int limitMs = timeLimitMs);

    // The run itself, blocking the calling thread (the worker's body).
    static Result run(const QString& command, const RunContext& context, int limitMs = timeLimitMs);
};
