#pragma once

#include "OutputBacklog.h"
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
// up to a bound, then in an unnamed private file up to a bound of its own (less when its file
// system is short of room). Beyond both, a chunk keeps the hold it was pushed with until it is
// written, and the run's output is not read meanwhile: the script waits on its full pipe, as
// it would writing into a terminal's pipeline. Nothing is lost; neither memory nor disk grows
// without end.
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

    // Never waits for the client. `hold` counts the chunk against its run's output backlog: it
    // is given back at once where the chunk goes into memory within its bound or into the file,
    // and kept with the chunk until it is written where both are full.
    void push(OutputStream stream, const QByteArray& bytes, OutputBacklog::Hold hold = {});
    // No more output comes; `drained` follows once the rest is written.
    void finish();

    // Bytes pushed and not yet written, in memory and in the file.
    qint64 pendingBytes() const;
    qint64 bytesInMemory() const;
    // The size of the file now.
    qint64 bytesInFile() const;

    // What waits in memory before the rest goes to the file.
    static constexpr qint64 memoryBound = 8 * 1024 * 1024;
    // What the file takes at most; at most half of its file system's free space.
    static constexpr qint64 fileBound = 64 * 1024 * 1024;
    // Tests: another folder for the file than the temporary folder, and another bound.
    void setFileFolderForTesting(const QString& folder, qint64 bound);

private:
    struct Shared;
    void reportDrained();
    void reportBroken();

    std::shared_ptr<Shared> shared;
    std::function<void()> onDrained;
    std::function<void()> onBrokenPipe;
};
