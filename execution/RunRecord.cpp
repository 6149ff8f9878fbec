/*
 * Builds the frames of a run record and reads records back, keeping as much of a damaged one as
 * possible. `parse` walks the frames forward into pieces; if it stops before an end frame, it
 * searches backward from the end of the data for an intact one. The offsets it notes on the way
 * let `intactBytes` assemble a mended copy from the same data. `forEachFrame` makes a similar walk
 * without copying, which the writer uses on tail segments, where frames start at offset 0 with no
 * header before them.
 */
#include "RunRecord.h"

#include "HistoryFiles.h"

#include <QtEndian>
#include <algorithm>

namespace {

constexpr char magicPrefix[] = "TARNWICK-RUN ";
// A record holds at most the per-run limit of output; this bounds what a reader accepts.
constexpr qint64 largestRecord = qint64(4) << 30;

} // namespace

QByteArray RunRecord::magic(int version) {
    return QByteArray(magicPrefix) + QByteArray::number(version) + '\n';
}

QByteArray RunRecord::frameHeader(char tag, qsizetype length) {
    char header[frameHeaderSize];
    header[0] = tag;
    // The length has 32 bits, so a payload must stay below 4 GiB. A length of 300 is stored as 2C
    // 01 00 00 whatever the machine's byte order.
    qToLittleEndian<quint32>(static_cast<quint32>(length), header + 1);
    return QByteArray(header, frameHeaderSize);
}

QByteArray RunRecord::frame(char tag, const QByteArray& payload) {
    QByteArray bytes;
    bytes.reserve(frameHeaderSize + payload.size());
    bytes.append(frameHeader(tag, payload.size()));
    bytes.append(payload);
    return bytes;
}

// The payload is the stream's tag followed by the decimal count: 1200 bytes dropped from standard
// error give "e1200".
QByteArray RunRecord::droppedFrame(OutputStream stream, qint64 bytes) {
    const char tag = stream == OutputStream::standardError ? errorTag : outputTag;
    return frame(droppedTag, QByteArray(1, tag) + QByteArray::number(bytes));
}

RunRecord::Piece RunRecord::droppedPiece(QByteArrayView payload) {
    Piece piece{droppedTag, {}, 0, outputTag};
    if (!payload.isEmpty() && (payload.front() == outputTag || payload.front() == errorTag)) {
        piece.stream = payload.front();
        // Text that is not a number converts to 0 and a negative count is raised to 0, so a
        // damaged mark cannot lower a caller's sums.
        piece.omitted = std::max<qint64>(0, payload.sliced(1).toByteArray().toLongLong());
    }
    return piece;
}

QString RunRecord::markText(const Piece& piece) {
    if (piece.tag == droppedTag) {
        return QStringLiteral("[%1 bytes of %2 not recorded here: the history could not keep up]")
            .arg(piece.omitted)
            .arg(piece.stream == errorTag ? QStringLiteral("standard error")
                                          : QStringLiteral("standard output"));
    }
    return QStringLiteral("[%1 bytes of output were left out here]").arg(piece.omitted);
}

// `offset` must be the start of a frame. Answers true when the data runs out, a frame is cut short
// or an end frame is reached, and false at an unknown tag. `wholeSize` gets the offset where the
// walk stopped, so an end frame is not counted in it.
bool RunRecord::forEachFrame(QByteArrayView data, qsizetype offset, const FrameVisitor& visit,
                             qint64* wholeSize) {
    qsizetype at = offset;
    while (data.size() - at >= frameHeaderSize) {
        const char tag = data.at(at);
        const quint32 length = qFromLittleEndian<quint32>(data.data() + at + 1);
        if (data.size() - at - frameHeaderSize < qsizetype(length)) {
            break; // cut short by an end of the program in the middle of a write
        }
        if (tag == outputTag || tag == errorTag || tag == omittedTag || tag == droppedTag) {
            visit(tag, data.sliced(at + frameHeaderSize, length));
        } else {
            if (wholeSize) {
                *wholeSize = at;
            }
            return tag == endTag;
        }
        at += frameHeaderSize + length;
    }
    if (wholeSize) {
        *wholeSize = at;
    }
    return true;
}

namespace {

// Where an intact end frame that closes `data` begins, searching after `from`; -1 when none.
qsizetype trailingEnd(const QByteArray& data, qsizetype from) {
    // Starts at the last place where a frame header still fits. `from` itself is left out because
    // the caller could not read a frame there.
    for (qsizetype at = data.size() - RunRecord::frameHeaderSize; at > from; --at) {
        if (data.at(at) != RunRecord::endTag) {
            continue;
        }
        const quint32 length = qFromLittleEndian<quint32>(data.constData() + at + 1);
        // The letter 'E' may well occur in output, so the length must also reach exactly to the
        // end of the data and the payload must parse as a summary. In 1000 bytes, an 'E' at 900
        // must carry the length 95.
        if (qsizetype(length) == data.size() - at - RunRecord::frameHeaderSize &&
            RunSummary::fromJson(data.mid(at + RunRecord::frameHeaderSize))) {
            return at;
        }
    }
    return -1;
}

} // namespace

std::optional<RunRecord> RunRecord::parse(const QByteArray& data, QString* error,
                                          const RunSummary* known) {
    const auto fail = [error](const QString& message) -> std::optional<RunRecord> {
        if (error) {
            *error = message;
        }
        return std::nullopt;
    };
    const qsizetype magicEnd = data.indexOf('\n');
    if (!data.startsWith(magicPrefix) || magicEnd < 0) {
        return fail(QStringLiteral("it is not a Tarnwick run record"));
    }
    bool numeric = false;
    // sizeof counts the prefix's closing zero byte, hence the corrections by one: the prefix has
    // 13 characters, and for "TARNWICK-RUN 1" with its newline at 14 this takes one character from
    // 13.
    const int version =
        data.mid(qsizetype(sizeof magicPrefix) - 1, magicEnd - qsizetype(sizeof magicPrefix) + 1)
            .toInt(&numeric);
    if (!numeric || version < 1) {
        return fail(QStringLiteral("it is not a Tarnwick run record"));
    }
    if (version > RunSummary::formatVersion) {
        return fail(QStringLiteral("it was recorded by a later version of Tarnwick (record format "
                                   "%1; this version reads format %2)")
                        .arg(version)
                        .arg(RunSummary::formatVersion));
    }
    const qsizetype headerEnd = data.indexOf('\n', magicEnd + 1);
    if (headerEnd < 0) {
        return fail(QStringLiteral("the record is damaged (its header cannot be read)"));
    }
    const std::optional<RunSummary> start =
        RunSummary::fromJson(data.mid(magicEnd + 1, headerEnd - magicEnd - 1));
    RunRecord record;
    // With neither a readable header nor `known`, the walk still goes on, since the end frame may
    // supply the summary. headerSize stays 0 then, which tells `intactBytes` to write a new
    // header.
    if (start) {
        record.summary = *start;
        record.headerSize = headerEnd + 1;
    } else if (known) {
        record.summary = *known;
        record.damage = QStringLiteral("its header cannot be read");
    }
    qsizetype at = headerEnd + 1;
    // Where the frames stop making sense, and why; a frame cut short at the end is no damage.
    qsizetype stop = -1;
    QString why;
    while (data.size() - at >= frameHeaderSize) {
        const char tag = data.at(at);
        const quint32 length = qFromLittleEndian<quint32>(data.constData() + at + 1);
        // Either a write was interrupted or the length is wrong. That cannot be told here, so
        // `why` stays empty and the search for an end after the loop decides.
        if (data.size() - at - frameHeaderSize < qsizetype(length)) {
            stop = at;
            break;
        }
        const QByteArray payload = data.mid(at + frameHeaderSize, length);
        if (tag == outputTag || tag == errorTag) {
            record.pieces.append(Piece{tag, payload, 0, 0});
        } else if (tag == omittedTag) {
            record.pieces.append(Piece{tag, {}, payload.toLongLong(), 0});
        } else if (tag == droppedTag) {
            record.pieces.append(droppedPiece(payload));
        } else if (tag == endTag) {
            const std::optional<RunSummary> end = RunSummary::fromJson(payload);
            if (!end) {
                // `stop` stays unset, so no other end is searched for, and the record stays
                // incomplete. The frames before this place are kept, and completeAbandoned can
                // then write a new end.
                record.damage = QStringLiteral("its end cannot be read");
                record.damagedFrom = at;
                record.wholeFramesSize = at;
                break;
            }
            record.summary = *end;
            record.complete = true;
            at += frameHeaderSize + length;
            // The end frame is counted in, and whatever follows it is ignored.
            record.wholeFramesSize = at;
            break;
        } else {
            stop = at;
            why = QStringLiteral("unknown data at byte %1").arg(at);
            break;
        }
        at += frameHeaderSize + length;
    }
    if (!record.complete && record.damagedFrom < 0) {
        record.wholeFramesSize = stop >= 0 ? stop : at;
    }
    if (stop >= 0) {
        // A length or a tag that cannot be: what follows is unreadable up to an intact end.
        const qsizetype end = trailingEnd(data, stop);
        // A frame that overruns the data with no end behind it is an interrupted write and leaves
        // the record merely incomplete. An intact end behind it proves that the frame's length was
        // wrong, which is damage.
        if (end >= 0 || !why.isEmpty()) {
            const QString part =
                why.isEmpty() ? QStringLiteral("a frame at byte %1 cannot be read").arg(stop) : why;
            record.damage =
                record.damage.isEmpty() ? part : record.damage + QStringLiteral(", ") + part;
            record.damagedFrom = stop;
            // Counts every byte passed over, frame headers included: a stop at 500 with an end at
            // 900 gives 400.
            record.damagedOutput = (end >= 0 ? end : data.size()) - stop;
        }
        if (end >= 0) {
            record.endFrameAt = end;
            // Dereferenced without a check because trailingEnd answers only places whose payload
            // parsed.
            record.summary = *RunSummary::fromJson(data.mid(end + frameHeaderSize));
            record.complete = true;
        }
    }
    if (!start && !record.complete && !known) {
        return fail(QStringLiteral("the record is damaged (its header cannot be read)"));
    }
    if (!start && record.damage.isEmpty()) {
        // Reached when an end frame supplied the summary; the damage must still be told, or
        // `intactBytes` would return the data with its bad header.
        record.damage = QStringLiteral("its header cannot be read");
    } else if (!start && !record.damage.startsWith(QStringLiteral("its header"))) {
        // An unreadable end overwrites the phrase set when `known` stood in for the header, so the
        // phrase is put in front again.
        record.damage = QStringLiteral("its header cannot be read, ") + record.damage;
    }
    return record;
}

// `data` must be the bytes this record was parsed from, since the offsets point into it.
QByteArray RunRecord::intactBytes(const QByteArray& data) const {
    if (damage.isEmpty()) {
        return data;
    }
    // The header as it was, or the summary that stands for it.
    QByteArray bytes = headerSize > 0 ? data.left(headerSize) : magic() + summary.toJson() + '\n';
    // Just after the second newline, which `parse` has found even when the header between the two
    // cannot be read.
    const qsizetype framesFrom = data.indexOf('\n', data.indexOf('\n') + 1) + 1;
    // When only the header is damaged, wholeFramesSize already takes in any end frame, and
    // endFrameAt is -1, so the end is not added twice.
    const qsizetype framesTo = damagedFrom >= 0 ? damagedFrom : wholeFramesSize;
    bytes += data.mid(framesFrom, framesTo - framesFrom);
    // In the example of 1000 bytes, the frames up to 500 are followed by a mark of "400" and the
    // end frame from 900.
    if (damagedOutput > 0) {
        bytes += frame(omittedTag, QByteArray::number(damagedOutput));
    }
    if (endFrameAt >= 0) {
        bytes += data.mid(endFrameAt);
    }
    return bytes;
}

// A failure to read the file gets its own opening words, while one from `parse` is passed on as it
// is.
std::optional<RunRecord> RunRecord::read(const QString& path, QString* error,
                                         const RunSummary* known) {
    QString why;
    const std::optional<QByteArray> data = HistoryFiles::read(path, &why, largestRecord);
    if (!data) {
        if (error) {
            *error = QStringLiteral("its record cannot be read: ") + why;
        }
        return std::nullopt;
    }
    return parse(*data, error, known);
}
