#pragma once

#include "AppError.h"
#include "OutputStream.h"
#include "UniqueFd.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Reads the two output pipes of a child on a thread of its own, so that the child never blocks
// on a full pipe, decodes each stream as UTF-8 and hands the text to the main thread in
// arrival order. Text that arrives while the main thread is busy is joined into one delivery.
// Each chunk read is also handed over as it was read, undecoded, in read order, before the
// text it decodes to. Reading stops at the end of both pipes or when the capture goes.
class OutputCapture : public QObject {
    Q_OBJECT
public:
    // Both called on the owner's thread.
    using Sink = std::function<void(const QString& text)>;
    using ChunkSink = std::function<void(OutputStream stream, const QByteArray& bytes)>;

    // Creates the two pipes; answers nothing (and fills `error`) when the system refuses.
    static std::unique_ptr<OutputCapture> create(AppError* error);
    ~OutputCapture() override;

    // The write ends, for the child (standard output, standard error); each is taken once.
    UniqueFd takeOutputWriteEnd();
    UniqueFd takeErrorWriteEnd();

    // Starts reading; `sink` receives the text and `chunks` the raw chunks on the thread that
    // owns this object.
    void start(Sink sink, ChunkSink chunks);

    // Calls `done` on the owner's thread once everything the pipes hold now has gone to
    // the sink; always later, from the event loop, never from within this call.
    void whenDrained(std::function<void()> done);

    // Both pipes have reached their end and all their text has been delivered.
    bool atEnd() const;

private:
    struct Shared;
    OutputCapture();
    void deliver();

    std::shared_ptr<Shared> shared;
};
