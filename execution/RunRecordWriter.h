#pragma once

#include "OutputStream.h"
#include "RunRecord.h"
#include "RunSummary.h"
#include "UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

// Writes one run's record (see RunRecord) as its output arrives; used on the history's writer
// thread only. The record file is locked (flock) while it is written, so that a recovery in
// another process leaves it alone. Output beyond the limit is kept as its first and last halves:
// the first half in the record, the rest in tail segments of half the limit each
// ("<id>.run.tail<n>", the two newest kept), which the end merges into the record.
class RunRecordWriter {
public:
    RunRecordWriter(QString folder, qint64 outputLimit);
    RunRecordWriter(const RunRecordWriter&) = delete;
    RunRecordWriter& operator=(const RunRecordWriter&) = delete;
    ~RunRecordWriter();

    // Creates the record (0600) with its start summary, which it holds from the moment it is
    // there. The error, one sentence, when it cannot (nothing is left then).
    std::optional<QString> open(const RunSummary& start);
    // After the first failed write, nothing more is written; `failure` tells why.
    void append(OutputStream stream, const QByteArray& bytes);
    // Marks, in order, `bytes` of `stream` that never reached this writer (the history's queue
    // was full); they count as output of the run left out of the record.
    void appendDropped(OutputStream stream, qint64 bytes);
    // Writes what is buffered, so that an end of the program loses nothing already received.
    void flush();
    // Completes the record with the end summary; `end` gets the sizes. The error, if any. The
    // record stays locked as the writer's until it is destroyed (once the record is indexed).
    std::optional<QString> finish(RunSummary& end);

    const std::optional<QString>& failure() const { return failureValue; }

    // Completes the record of a run whose writer went away (an end of the program) as ended at
    // an unknown time: answers its summary, or nothing when the record is still being written by
    // a live writer (locked) or cannot be completed (`error` says why; the record is left as is).
    // A damaged record is mended first (see setAsideDamaged); `told` then gets the sentence.
    static std::optional<RunSummary> completeAbandoned(const QString& folder, const QString& id,
                                                       qint64 outputLimit, QString* error,
                                                       QString* told = nullptr);

    // Keeps a copy of a damaged record, `data` as read through `fd` (open for writing, locked),
    // as "<record>.damaged" (never over an earlier one), and leaves what is intact of it in its
    // place. Answers the sentence that tells it.
    static QString setAsideDamaged(const QString& folder, const QString& id, int fd,
                                   const QByteArray& data, const RunRecord& parsed);

    static QString recordPath(const QString& folder, const QString& id);
    // Where `open` writes the header before it renames the record into place.
    static QString temporaryPath(const QString& folder, const QString& id);

private:
    void writeData(char tag, const char* data, qint64 size);
    bool writeBytes(int fd, const QByteArray& bytes);
    void openSegment();
    void fail(const QString& what, int errnoValue);

    const QString folder;
    const qint64 halfLimit;
    QString id;
    UniqueFd record;
    UniqueFd segment;
    int segmentNumber = -1;
    qint64 headBytes = 0;
    qint64 segmentBytes = 0;
    qint64 outputBytes = 0;
    qint64 omittedBytes = 0;
    qint64 headDropped = 0;             // bytes marked as dropped in the record itself
    std::map<int, qint64> segmentDrops; // bytes marked as dropped in each live segment
    QByteArray recordBuffer;
    QByteArray segmentBuffer;
    std::optional<QString> failureValue;
};
