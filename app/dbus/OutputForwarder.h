#pragma once

#include "OutputStream.h"
#include "UniqueFd.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>

// Writes a run's output, exactly as it came, into the standard output and standard error that
// a client of the bus passed over (the client's own descriptors), in arrival order across both.
// The writes happen on a worker thread of its own, so that a client that reads slowly, or not at
// all, never holds up the thread that pushes: what the client has not taken yet waits in memory
// up to a bound, then in an unnamed private file, so nothing is lost and memory stays bounded.
// Created and used on one thread (the main thread); `drained` and `brokenPipe` are called there.
class OutputForwarder : public QObject {
    Q_OBJECT
public:
    // `drained`: everything pushed before finish() has been written (or could not be: a closed
    // descriptor). `brokenPipe`: a reader closed its end, as when `| head` has seen enough.
    OutputForwarder(UniqueFd standardOutput, UniqueFd standardError, std::function<void()> drained,
                    std::function<void()> brokenPipe, QObject* parent = nullptr);
    // Stops at once, even within a write that blocks; what was not written is dropped.
    ~OutputForwarder() override;

    // Never waits for the client.
    void push(OutputStream stream, const QByteArray& bytes);
    // No more output comes; `drained` follows once the rest is written.
    void finish();

    // Bytes pushed and not yet written, in memory and in the file.
    qint64 pendingBytes() const;
    qint64 bytesInMemory() const;

    // What waits in memory before the rest goes to the file.
    static constexpr qint64 memoryBound = 8 * 1024 * 1024;

private:
    struct Shared;
    void reportDrained();
    void reportBroken();

    std::shared_ptr<Shared> shared;
    std::function<void()> onDrained;
    std::function<void()> onBrokenPipe;
};
