#pragma once

#include "OutputStream.h"
#include "RunSummary.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// One run's record file, "<run id>.run" in the history folder:
//   "TARNWICK-RUN <format>\n", the start summary as one JSON line, then frames of
//   [tag byte][payload length, 4 bytes little-endian][payload]:
//   'o' standard output, 'e' standard error, 'x' the number of bytes left out here (decimal),
//   'E' the end summary (JSON). A record without its 'E' frame was cut short.
class RunRecord {
public:
    static constexpr char outputTag = 'o';
    static constexpr char errorTag = 'e';
    static constexpr char omittedTag = 'x';
    static constexpr char droppedTag = 'd';
    static constexpr char endTag = 'E';

    struct Piece {
        char tag = outputTag; // 'o', 'e', 'x' or 'd'
        QByteArray bytes;     // for 'x' and 'd': unused (see omitted)
        qint64 omitted = 0;
        char stream = 0; // for 'd': the stream dropped from, 'o' or 'e'
    };

    RunSummary summary; // the end summary when complete, else the start summary
    QList<Piece> pieces;
    bool complete = false;
    qint64 wholeFramesSize = 0; // bytes of the file up to the end of the last whole frame
    // What of it cannot be read (one phrase), when something can: the pieces before it are
    // kept, and an intact end after it still completes the record. Empty when intact.
    QString damage;
    qint64 headerSize = 0;    // the first two lines, when the header is intact
    qint64 damagedFrom = -1;  // where the unreadable part begins
    qint64 damagedOutput = 0; // bytes of frames that cannot be read
    qint64 endFrameAt = -1;   // where the intact end frame after the damage begins

    // The record as it is read: what is intact of `data`, with a mark of the bytes that cannot
    // be read in their place (for a damaged record).
    QByteArray intactBytes(const QByteArray& data) const;

    static QByteArray magic(int version = RunSummary::formatVersion);
    static QByteArray frame(char tag, const QByteArray& payload);
    // The tag and the length that precede a payload of `length` bytes.
    static QByteArray frameHeader(char tag, qsizetype length);
    static constexpr qint64 frameHeaderSize = 5;
    // A 'd' frame: `bytes` of `stream` dropped at this place.
    static QByteArray droppedFrame(OutputStream stream, qint64 bytes);
    // A 'd' frame's payload as a piece; its count is 0 when it is damaged.
    static Piece droppedPiece(QByteArrayView payload);

    // What a left-out or dropped piece stands for, as a line shown in its place.
    static QString markText(const Piece& piece);

    // Parses a record. `error` gets one sentence when it cannot be read: not a record, a record
    // of a later version, or a damaged header. Frames cut short at the end are not an error:
    // the record is then incomplete.
    // `known`: the run's summary from elsewhere (the index), which stands for a damaged header.
    static std::optional<RunRecord> parse(const QByteArray& data, QString* error,
                                          const RunSummary* known = nullptr);
    static std::optional<RunRecord> read(const QString& path, QString* error,
                                         const RunSummary* known = nullptr);

    // The same walk without copies: `visit` sees each output, error, left-out and dropped frame's
    // payload, which lives only as long as `data`.
    using FrameVisitor = std::function<void(char tag, QByteArrayView payload)>;
    static bool forEachFrame(QByteArrayView data, qsizetype offset, const FrameVisitor& visit,
                             qint64* wholeSize);
};
