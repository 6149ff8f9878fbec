#pragma once

#include "AppError.h"
#include "OutputBacklog.h"
#include "OutputStream.h"
#include "UniqueFd.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Reads the two output pipes of a child on a thread of its own, decodes each stream as UTF-8
// and hands the text to the main thread in arrival order. Text that arrives while the main
// thread is busy is joined into one delivery. Each chunk read is also handed over as it was
// read, undecoded, in read order, before the text it decodes to; and, when a log file is
// given, written to it on the reading thread as it arrives.
//
// What has been read and is not yet done with is bounded: beyond about half a megabyte
// waiting for the main thread, or 8 MiB in all with what consumers keep to write on threads
// of their own, the reader stops reading until some of it is done with, so a writer faster
// than the window, or than wherever its output goes, waits on its full pipe as it would in a
// terminal, instead of filling the memory.
// Reading stops at the end of both pipes or when the capture goes; at the end the thread is
// joined and every descriptor of the capture is closed.
class OutputCapture : public QObject {
    Q_OBJECT
public:
    // Both called on the owner's thread.
    using Sink = std::function<void(const QString& text)>;
    using ChunkSink = std::function<void(OutputStream stream, const QByteArray& bytes)>;

    // How far the log file got.
    struct LogFileStatus {
        enum class State {
            none,    // no file was given
            writing, // everything read so far is in it
            limited, // it reached its size limit (or the file system its reserve): later
                     // output is not in it
            failed,  // a write failed: later output is not in it
            closed   // closed on request before the end of the output
        };
        State state = State::none;
        qint64 bytesWritten = 0;
        int error = 0; // errno of a failed write
    };

    // Creates the two pipes; answers nothing (and fills `error`) when the system refuses.
    static std::unique_ptr<OutputCapture> create(AppError* error);
    ~OutputCapture() override;

    // The write ends, for the child (standard output, standard error); each is taken once.
    UniqueFd takeOutputWriteEnd();
    UniqueFd takeErrorWriteEnd();

    // Before `start`: every byte read is appended to this file, up to `limit` bytes, and
    // while the file system keeps a tenth of its space and 64 MiB free. Where it stops short,
    // the journal says so once, naming the file by `name`.
    void setLogFile(UniqueFd file, qint64 limit, const QString& name = {});
    // The log file is closed as soon as the reader can; nothing more is written to it.
    void closeLogFile();
    LogFileStatus logFileStatus() const;

    // Starts reading; `sink` receives the text and `chunks` the raw chunks on the thread that
    // owns this object. Without a `sink` nothing is decoded: only the chunks are handed over.
    void start(Sink sink, ChunkSink chunks);

    // For a chunk sink that keeps a chunk after it returns (to write it on a thread of its
    // own): while the hold lives, its bytes count as not yet done with, so reading waits when
    // such a consumer falls behind. Take it within the sink's call; release it on any thread.
    OutputBacklog::Hold holdOutput(qint64 bytes);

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
