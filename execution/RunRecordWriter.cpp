#include "RunRecordWriter.h"

#include "FileIO.h"
#include "HistoryFiles.h"
#include "RunRecord.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Frames wait in memory until a buffer reaches this size, so a crash loses what was gathered since
// the last flush.
constexpr qsizetype bufferLimit = 256 * 1024;

QString segmentPath(const QString& folder, const QString& id, int number) {
    return RunRecordWriter::recordPath(folder, id) + QStringLiteral(".tail") +
           QString::number(number);
}

// The segment numbers of a record, in order.
QList<int> segmentNumbers(const QString& folder, const QString& id) {
    const QString prefix = id + QStringLiteral(".run.tail");
    QList<int> numbers;
    const QStringList names =
        QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        bool ok = false;
        const int number = name.mid(prefix.size()).toInt(&ok);
        if (ok && number >= 0) {
            numbers.append(number);
        }
    }
    // By number, since a listing by name would put tail10 before tail2 and the two newest would be
    // picked wrongly.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Relies on the GNU strerror_r(), which returns the text and may leave the buffer unused.
QString errnoText(int errnoValue) {
    char buffer[256];
    return QString::fromLocal8Bit(::strerror_r(errnoValue, buffer, sizeof buffer));
}

struct Merged {
    qint64 omitted = 0; // the mark before the last half: the middle, drops within it included
    qint64 dropped = 0; // marked as dropped in place in the last half
};

// Appends the last `halfLimit` bytes of the tail segments to the record (with a mark of what was
// left out before them) and removes the segments. A drop mark within the part cut off counts
// with the middle; one in the last half stays in its place.
// Each segment is read twice, once to count what it holds and once to copy what is kept, so
// that only one of them is in memory at a time.
std::optional<Merged> mergeSegments(const QString& folder, const QString& id, int fd,
                                    qint64 halfLimit, QString* error, int lastSegment = -2) {
    // A writer knows its segments; a recovery looks for them.
    QList<int> numbers;
    if (lastSegment == -2) {
        numbers = segmentNumbers(folder, id);
    } else {
        for (int number = std::max(0, lastSegment - 1); number <= lastSegment; ++number) {
            numbers.append(number);
        }
    }
    // Only the two newest can hold the last half; older ones are gone but for a crash. The
    // newest starts with the size of the segments removed before it was opened: all the output
    // between the head and the segment before it.
    const qsizetype first = std::max<qsizetype>(0, numbers.size() - 2);
    const auto eachFrame = [&](qsizetype i, const RunRecord::FrameVisitor& visit) {
        // A link in a segment's place is not followed: it adds nothing, and goes below.
        const std::optional<QByteArray> data =
            HistoryFiles::read(segmentPath(folder, id, numbers.at(i)), nullptr);
        if (data) {
            RunRecord::forEachFrame(*data, 0, visit, nullptr);
        }
    };
    Merged merged;
    qint64 kept = 0;
    // Each drop mark with the output bytes before it.
    std::vector<std::pair<qint64, qint64>> drops;
    for (qsizetype i = first; i < numbers.size(); ++i) {
        const bool newest = i == numbers.size() - 1;
        eachFrame(i, [&](char tag, QByteArrayView payload) {
            if (tag == RunRecord::droppedTag) {
                drops.emplace_back(kept, RunRecord::droppedPiece(payload).omitted);
            } else if (tag != RunRecord::omittedTag) {
                kept += payload.size();
            } else if (newest) {
                merged.omitted = payload.toByteArray().toLongLong();
            }
        });
    }
    qint64 skip = std::max<qint64>(0, kept - halfLimit);
    merged.omitted += skip;
    for (const auto& [before, bytes] : drops) {
        (before < skip ? merged.omitted : merged.dropped) += bytes;
    }
    QByteArray out;
    if (merged.omitted > 0) {
        out += RunRecord::frame(RunRecord::omittedTag, QByteArray::number(merged.omitted));
    }
    int writeError = 0;
    const auto writeOut = [&] {
        if (writeError == 0 && !out.isEmpty() && !FileIO::writeAll(fd, out)) {
            writeError = errno;
        }
        out.clear();
    };
    for (qsizetype i = first; i < numbers.size(); ++i) {
        eachFrame(i, [&](char tag, QByteArrayView payload) {
            if (tag == RunRecord::omittedTag) {
                return;
            }
            if (tag == RunRecord::droppedTag) {
                if (skip == 0) {
                    out += RunRecord::frameHeader(tag, payload.size());
                    out += payload;
                }
                return;
            }
            if (skip >= payload.size()) {
                skip -= payload.size();
                return;
            }
            payload = payload.sliced(skip);
            skip = 0;
            out += RunRecord::frameHeader(tag, payload.size());
            out += payload;
            if (out.size() >= bufferLimit) {
                writeOut();
            }
        });
    }
    writeOut();
    if (writeError != 0) {
        if (error) {
            *error = QStringLiteral("the record cannot be completed: ") + errnoText(writeError);
        }
        return std::nullopt;
    }
    for (const int number : numbers) {
        QFile::remove(segmentPath(folder, id, number));
    }
    return merged;
}

// An empty record, or one cut within its first two lines: nothing of the run but its name.
bool endedBeforeItsHeader(const QByteArray& data) {
    const QByteArray magic = RunRecord::magic();
    if (data.size() <= magic.size()) {
        return magic.startsWith(data);
    }
    return data.startsWith(magic) && data.indexOf('\n', magic.size()) < 0;
}

// Sets `recordSize` in the caller's summary too, so that the caller holds what the end frame
// holds. When fstat() fails, the size stays as it was.
bool writeEnd(int fd, RunSummary& end, QString* error) {
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
        // The size once the end frame is written: the end frame's own digits included.
        const QByteArray probe = end.toJson();
        end.recordSize = status.st_size + RunRecord::frameHeaderSize + probe.size() + 8;
    }
    if (!FileIO::writeAll(fd, RunRecord::frame(RunRecord::endTag, end.toJson()))) {
        if (error) {
            *error = QStringLiteral("the record cannot be completed: ") + errnoText(errno);
        }
        return false;
    }
    return true;
}

} // namespace

// The half is at least 1: with 0, writeData() would open segment after segment without ever
// storing a byte.
RunRecordWriter::RunRecordWriter(QString folder, qint64 outputLimit)
    : folder(std::move(folder)), halfLimit(std::max<qint64>(1, outputLimit / 2)) {}

// Saves what is buffered but writes no end frame, so without finish() the record stays incomplete.
RunRecordWriter::~RunRecordWriter() {
    flush();
}

QString RunRecordWriter::recordPath(const QString& folder, const QString& id) {
    return folder + QLatin1Char('/') + id + QStringLiteral(".run");
}

std::optional<QString> RunRecordWriter::open(const RunSummary& start) {
    id = start.id;
    // Written whole under a temporary name, then renamed into place: a record is never seen
    // without its header, whenever the program ends.
    const QString temporary = temporaryPath(folder, id);
    UniqueFd created = HistoryFiles::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_APPEND);
    if (!created) {
        fail(QStringLiteral("its record cannot be created"), errno);
        return failureValue;
    }
    ::fchmod(created.get(), 0600); // whatever the umask
    ::flock(created.get(), LOCK_EX | LOCK_NB);
    RunSummary header = start;
    header.outputLimit = halfLimit * 2; // a recovery cuts the tail as this writer would have
    const QByteArray temporaryName = QFile::encodeName(temporary);
    if (!writeBytes(created.get(), RunRecord::magic() + header.toJson() + '\n')) {
        fail(QStringLiteral("its record cannot be written"), errno);
        ::unlink(temporaryName.constData());
        return failureValue;
    }
    if (::renameat2(AT_FDCWD, temporaryName.constData(), AT_FDCWD,
                    QFile::encodeName(recordPath(folder, id)).constData(), RENAME_NOREPLACE) != 0) {
        fail(QStringLiteral("its record cannot be created"), errno);
        ::unlink(temporaryName.constData());
        return failureValue;
    }
    record = std::move(created);
    return failureValue;
}

QString RunRecordWriter::temporaryPath(const QString& folder, const QString& id) {
    return folder + QStringLiteral("/.") + id + QStringLiteral(".run.new");
}

void RunRecordWriter::fail(const QString& what, int errnoValue) {
    if (!failureValue) {
        failureValue = what + QStringLiteral(": ") + HistoryFiles::reason(errnoValue);
    }
}

bool RunRecordWriter::writeBytes(int fd, const QByteArray& bytes) {
    return FileIO::writeAll(fd, bytes);
}

void RunRecordWriter::append(OutputStream stream, const QByteArray& bytes) {
    const char tag =
        stream == OutputStream::standardError ? RunRecord::errorTag : RunRecord::outputTag;
    outputBytes += bytes.size();
    // Once recording has failed, output is still counted, in full and as left out, but no longer
    // stored.
    if (failureValue || !record) {
        omittedBytes += bytes.size();
        return;
    }
    writeData(tag, bytes.constData(), bytes.size());
}

void RunRecordWriter::appendDropped(OutputStream stream, qint64 bytes) {
    if (bytes <= 0) {
        return;
    }
    outputBytes += bytes;
    if (failureValue || !record) {
        omittedBytes += bytes;
        return;
    }
    const QByteArray mark = RunRecord::droppedFrame(stream, bytes);
    if (headBytes < halfLimit) {
        recordBuffer += mark;
        headDropped += bytes;
        return;
    }
    if (segmentNumber < 0 || segmentBytes >= halfLimit) {
        openSegment();
    }
    segmentBuffer += mark;
    segmentDrops[segmentNumber] += bytes;
}

void RunRecordWriter::writeData(char tag, const char* data, qint64 size) {
    while (size > 0 && !failureValue) {
        if (headBytes < halfLimit) {
            const qint64 part = std::min(size, halfLimit - headBytes);
            recordBuffer += RunRecord::frameHeader(tag, part);
            recordBuffer.append(data, part);
            headBytes += part;
            data += part;
            size -= part;
            if (recordBuffer.size() >= bufferLimit) {
                flush();
            }
            continue;
        }
        if (segmentNumber < 0 || segmentBytes >= halfLimit) {
            openSegment();
            continue;
        }
        const qint64 part = std::min(size, halfLimit - segmentBytes);
        segmentBuffer += RunRecord::frameHeader(tag, part);
        segmentBuffer.append(data, part);
        segmentBytes += part;
        data += part;
        size -= part;
        if (segmentBuffer.size() >= bufferLimit) {
            flush();
        }
    }
}

void RunRecordWriter::openSegment() {
    flush();
    segment.reset();
    ++segmentNumber;
    // The last half lies in this segment and the one before: the one before that goes.
    if (segmentNumber >= 2) {
        const QString old = segmentPath(folder, id, segmentNumber - 2);
        omittedBytes += halfLimit + segmentDrops[segmentNumber - 2];
        segmentDrops.erase(segmentNumber - 2);
        QFile::remove(old);
    }
    segment = HistoryFiles::open(segmentPath(folder, id, segmentNumber),
                                 O_WRONLY | O_CREAT | O_TRUNC | O_APPEND);
    if (!segment) {
        fail(QStringLiteral("its output cannot be recorded"), errno);
        return;
    }
    ::fchmod(segment.get(), 0600);
    segmentBytes = 0;
    if (omittedBytes > 0) {
        segmentBuffer += RunRecord::frame(RunRecord::omittedTag, QByteArray::number(omittedBytes));
    }
}

void RunRecordWriter::flush() {
    if (!recordBuffer.isEmpty()) {
        if (record && !failureValue && !writeBytes(record.get(), recordBuffer)) {
            fail(QStringLiteral("its output cannot be recorded"), errno);
        }
        // Cleared even when the write failed, so that memory does not grow after an error.
        recordBuffer.clear();
    }
    if (!segmentBuffer.isEmpty()) {
        if (segment && !failureValue && !writeBytes(segment.get(), segmentBuffer)) {
            fail(QStringLiteral("its output cannot be recorded"), errno);
        }
        segmentBuffer.clear();
    }
}

std::optional<QString> RunRecordWriter::finish(RunSummary& end) {
    flush();
    segment.reset();
    end.outputBytes = outputBytes;
    if (!record) {
        return failureValue;
    }
    QString error;
    // After a failed write (a full disk) the record is still completed if it can be, so that what
    // it holds stays readable; the output that could not be written counts as left out.
    const std::optional<Merged> merged =
        mergeSegments(folder, id, record.get(), halfLimit, &error, segmentNumber);
    if (!merged && !failureValue) {
        failureValue = error;
    }
    // Whatever is not in the record: the middle, the drops in place, what a failure kept out.
    end.omittedBytes = std::max(merged ? merged->omitted : 0, omittedBytes) + headDropped +
                       (merged ? merged->dropped : 0);
    if (!writeEnd(record.get(), end, &error) && !failureValue) {
        failureValue = error;
    }
    // The record stays locked until the writer goes: a recovery in another process must not
    // take it for abandoned before it is in the index.
    return failureValue;
}

QString RunRecordWriter::setAsideDamaged(const QString& folder, const QString& id, int fd,
                                         const QByteArray& data, const RunRecord& parsed) {
    const QString path = recordPath(folder, id);
    QString aside = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo(aside).exists() || QFileInfo(aside).isSymLink(); ++n) {
        aside = path + QStringLiteral(".damaged-") + QString::number(n);
    }
    if (auto failure = HistoryFiles::replace(aside, data)) {
        return QStringLiteral("the record %1 is damaged (%2) and cannot be set aside: %3")
            .arg(path, parsed.damage, *failure);
    }
    const QByteArray intact = parsed.intactBytes(data);
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0 || !FileIO::writeAll(fd, intact)) {
        return QStringLiteral("the record %1 is damaged (%2); it was set aside as %3, and what is "
                              "intact of it cannot be written: %4")
            .arg(path, parsed.damage, aside, errnoText(errno));
    }
    return QStringLiteral("the record %1 is damaged (%2): what is intact of it is kept, and the "
                          "whole was set aside as %3")
        .arg(path, parsed.damage, aside);
}

std::optional<RunSummary> RunRecordWriter::completeAbandoned(const QString& folder,
                                                             const QString& id, qint64 outputLimit,
                                                             QString* error, QString* told) {
    const QString path = recordPath(folder, id);
    UniqueFd fd = HistoryFiles::open(path, O_RDWR | O_NONBLOCK);
    if (!fd) {
        *error = QStringLiteral("it cannot be opened: ") + HistoryFiles::reason(errno);
        return std::nullopt;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        error->clear(); // a live writer holds it
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        *error = QStringLiteral("it is not a regular file");
        return std::nullopt;
    }
    const std::optional<QByteArray> data = FileIO::readOpenFile(fd.get(), path, nullptr);
    if (!data) {
        *error = QStringLiteral("it cannot be read");
        return std::nullopt;
    }
    if (endedBeforeItsHeader(*data)) {
        // Created, then the program ended before the header was in (an older version wrote it
        // after creating the file): the run is known by its id and the time of the file alone.
        RunSummary end;
        end.id = id;
        end.start = QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec);
        end.endUnknown = true;
        if (::ftruncate(fd.get(), 0) != 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0 ||
            !FileIO::writeAll(fd.get(), RunRecord::magic() + end.toJson() + '\n')) {
            *error = QStringLiteral("it cannot be completed: ") + errnoText(errno);
            return std::nullopt;
        }
        if (!writeEnd(fd.get(), end, error)) {
            return std::nullopt;
        }
        return end;
    }
    std::optional<RunRecord> parsed = RunRecord::parse(*data, error);
    if (!parsed) {
        return std::nullopt;
    }
    if (!parsed->damage.isEmpty()) {
        const QString message = setAsideDamaged(folder, id, fd.get(), *data, *parsed);
        if (told) {
            *told = message;
        }
        parsed = RunRecord::parse(parsed->intactBytes(*data), error);
        if (!parsed) {
            return std::nullopt;
        }
    }
    if (parsed->complete) {
        return parsed->summary;
    }
    // Drop a frame cut short, then add what the tail segments hold and the unknown end.
    if (::ftruncate(fd.get(), parsed->wholeFramesSize) != 0) {
        *error = QStringLiteral("it cannot be completed: ") + errnoText(errno);
        return std::nullopt;
    }
    ::lseek(fd.get(), 0, SEEK_END);
    const qint64 limit =
        parsed->summary.outputLimit > 0 ? parsed->summary.outputLimit : outputLimit;
    const qint64 halfLimit = std::max<qint64>(1, limit / 2);
    RunSummary end = parsed->summary;
    if (!mergeSegments(folder, id, fd.get(), halfLimit, error)) {
        return std::nullopt;
    }
    std::optional<RunRecord> merged;
    ::lseek(fd.get(), 0, SEEK_SET);
    if (const auto again = FileIO::readOpenFile(fd.get(), path, nullptr)) {
        merged = RunRecord::parse(*again, nullptr);
    }
    qint64 recorded = 0;
    qint64 omitted = 0;
    if (merged) {
        for (const RunRecord::Piece& piece : merged->pieces) {
            recorded += piece.bytes.size();
            omitted += piece.omitted;
        }
    }
    end.endUnknown = true;
    end.omittedBytes = omitted;
    end.outputBytes = recorded + omitted;
    if (!writeEnd(fd.get(), end, error)) {
        return std::nullopt;
    }
    return end;
}
