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

QByteArray RunRecord::droppedFrame(OutputStream stream, qint64 bytes) {
    const char tag = stream == OutputStream::standardError ? errorTag : outputTag;
    return frame(droppedTag, QByteArray(1, tag) + QByteArray::number(bytes));
}

RunRecord::Piece RunRecord::droppedPiece(QByteArrayView payload) {
    Piece piece{droppedTag, {}, 0, outputTag};
    if (!payload.isEmpty() && (payload.front() == outputTag || payload.front() == errorTag)) {
        piece.stream = payload.front();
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

bool RunRecord::parseFrames(const QByteArray& data, qsizetype offset, QList<Piece>& into,
                            qint64* wholeSize) {
    return forEachFrame(
        data, offset,
        [&](char tag, QByteArrayView payload) {
            if (tag == omittedTag) {
                into.append(Piece{tag, {}, payload.toByteArray().toLongLong(), 0});
            } else if (tag == droppedTag) {
                into.append(droppedPiece(payload));
            } else {
                into.append(Piece{tag, payload.toByteArray(), 0, 0});
            }
        },
        wholeSize);
}

std::optional<RunRecord> RunRecord::parse(const QByteArray& data, QString* error) {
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
    const std::optional<RunSummary> start =
        headerEnd < 0 ? std::nullopt
                      : RunSummary::fromJson(data.mid(magicEnd + 1, headerEnd - magicEnd - 1));
    if (!start) {
        return fail(QStringLiteral("the record is damaged (its header cannot be read)"));
    }
    RunRecord record;
    record.summary = *start;
    qsizetype at = headerEnd + 1;
    while (data.size() - at >= frameHeaderSize) {
        const char tag = data.at(at);
        const quint32 length = qFromLittleEndian<quint32>(data.constData() + at + 1);
        if (data.size() - at - frameHeaderSize < qsizetype(length)) {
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
                return fail(QStringLiteral("the record is damaged (its end cannot be read)"));
            }
            record.summary = *end;
            record.complete = true;
            at += frameHeaderSize + length;
            record.wholeFramesSize = at;
            return record;
        } else {
            return fail(QStringLiteral("the record is damaged (unknown data at byte %1)").arg(at));
        }
        at += frameHeaderSize + length;
    }
    record.wholeFramesSize = at;
    return record;
}

std::optional<RunRecord> RunRecord::read(const QString& path, QString* error) {
    QString why;
    const std::optional<QByteArray> data = HistoryFiles::read(path, &why, largestRecord);
    if (!data) {
        if (error) {
            *error = QStringLiteral("its record cannot be read: ") + why;
        }
        return std::nullopt;
    }
    return parse(*data, error);
}
