#include "RunningScript.h"

#include "ChildProcess.h"
#include "MemoryAdvice.h"
#include "OutputCapture.h"

#include <QFile>
#include <QUuid>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace {

// A cut of the log looks this far for a line start.
constexpr qsizetype lineSearch = 4096;

// The size of a text as UTF-8; a surrogate pair counts four bytes.
qint64 utf8Size(QStringView text) {
    const char16_t* data = text.utf16();
    const qsizetype length = text.size();
    const auto one = [](char16_t u) {
        return 1 + (u >= 0x80) + (u >= 0x800) - ((u & 0xF800) == 0xD800);
    };
    qint64 size = 0;
    qsizetype i = 0;
    // Output is mostly ASCII: four characters at a time, one byte each while they are.
    for (; i + 4 <= length; i += 4) {
        std::uint64_t four = 0;
        std::memcpy(&four, data + i, sizeof four);
        if ((four & 0xFF80FF80FF80FF80ULL) == 0) {
            size += 4;
        } else {
            size += one(data[i]) + one(data[i + 1]) + one(data[i + 2]) + one(data[i + 3]);
        }
    }
    for (; i < length; ++i) {
        size += one(data[i]);
    }
    return size;
}

// Where a cut at `from` should fall: after a line end close behind it, and never between the
// two halves of a surrogate pair.
qsizetype cutPoint(QStringView text, qsizetype from) {
    const qsizetype end = qMin(text.size(), from + lineSearch);
    for (qsizetype i = from; i < end; ++i) {
        if (text[i] == QLatin1Char('\n')) {
            return i + 1;
        }
    }
    if (from > 0 && from < text.size() && text[from].isLowSurrogate()) {
        return from + 1;
    }
    return from;
}

} // namespace

RunningScript::RunningScript(const QString& name, const QString& id)
    : logs(QString(QLatin1String(""))), idValue(id.isEmpty() ? newId() : id), nameValue(name),
      startDateValue(QDateTime::currentDateTime()) {}

RunningScript::~RunningScript() = default;

RunningScriptPtr RunningScript::create(const QString& name, const QString& id) {
    return std::make_shared<RunningScript>(name, id);
}

QString RunningScript::newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void RunningScript::setQueuedStarts(int count) {
    if (count != queuedStartsValue) {
        queuedStartsValue = count;
        emit queuedStartsChanged();
    }
}

void RunningScript::setRunning(bool value) {
    running = value;
    emit isRunningChanged(running);
}

void RunningScript::setProcess(std::shared_ptr<ChildProcess> process) {
    processValue = std::move(process);
}

std::optional<AppError> RunningScript::startCapturingOutput() {
    if (!processValue || capture) {
        return std::nullopt;
    }
    AppError error;
    capture = OutputCapture::create(&error);
    if (!capture) {
        return error;
    }
    processValue->setStandardOutput(capture->takeOutputWriteEnd());
    processValue->setStandardError(capture->takeErrorWriteEnd());
    if (logFileToWrite) {
        capture->setLogFile(std::move(logFileToWrite), logFileLimit, logFilePathValue);
    }
    // The capture belongs to this object and goes with it, so the sink never outlives it.
    OutputCapture::Sink text;
    if (keepsLogTextValue) {
        text = [this](const QString& decoded) { appendOutput(decoded); };
    }
    capture->start(std::move(text), [this](OutputStream stream, const QByteArray& bytes) {
        emit outputReceived(stream, bytes);
    });
    return std::nullopt;
}

void RunningScript::whenOutputDrained(std::function<void()> done) {
    if (!capture) {
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
        return;
    }
    capture->whenDrained(std::move(done));
}

OutputBacklog::Hold RunningScript::holdOutput(qint64 bytes) {
    return capture ? capture->holdOutput(bytes) : OutputBacklog::Hold();
}

void RunningScript::appendOutput(const QString& text) {
    logs.modify([&](QString& log) {
        const QChar* before = log.constData();
        const qsizetype capacity = log.capacity();
        appendToTail(log, text); // in place: the log has no other holder
        if (log.constData() != before || log.capacity() != capacity) {
            MemoryAdvice::preferHugePages(log.data_ptr().d_ptr());
        }
    });
}

void RunningScript::appendToTail(QString& log, const QString& text) {
    if (log.size() + text.size() <= tailLengthValue) {
        log.append(text);
        return;
    }
    // Cut down to about half the tail at once, so that cuts (each a move of what stays) are
    // rare: the log then holds between half the tail and the whole of it.
    const qsizetype target = tailLengthValue / 2;
    const QStringView incoming(text);
    qsizetype cut = log.size(); // of the log
    qsizetype from = 0;         // of the new text
    if (incoming.size() >= target) {
        from = cutPoint(incoming, incoming.size() - target);
    } else {
        cut = cutPoint(log, log.size() + incoming.size() - target);
    }
    droppedCharacters += cut + from;
    droppedUtf8Bytes += utf8Size(QStringView(log).first(cut)) + utf8Size(incoming.first(from));
    const qsizetype kept = log.size() - cut;
    const bool sized = log.capacity() >= tailLengthValue &&
                       log.capacity() <= tailLengthValue + tailLengthValue / 8;
    if (sized) {
        QChar* data = log.data();
        std::memmove(data, data + cut, static_cast<size_t>(kept) * sizeof(QChar));
        log.resize(kept);
        log.append(incoming.sliced(from));
        return;
    }
    // The first cut: from now on the log lives in one block of the tail's size.
    QString fresh;
    fresh.reserve(tailLengthValue);
    fresh.append(QStringView(log).sliced(cut));
    fresh.append(incoming.sliced(from));
    log.swap(fresh);
}

qint64 RunningScript::bytesBefore(qsizetype position) const {
    if (position <= droppedCharacters) {
        // Before what is kept: counted as one byte a character.
        return qMax<qint64>(0, droppedUtf8Bytes - (droppedCharacters - position));
    }
    const QString& log = logs.value();
    return droppedUtf8Bytes +
           utf8Size(QStringView(log).first(qMin(position - droppedCharacters, log.size())));
}

void RunningScript::setTailLength(qsizetype characters) {
    tailLengthValue = qMax<qsizetype>(1024, characters);
}

void RunningScript::setLogFile(const QString& path, UniqueFd file, qint64 limit) {
    logFilePathValue = path;
    logFileToWrite = std::move(file);
    logFileLimit = limit;
}

OutputCapture::LogFileStatus RunningScript::logFileStatus() const {
    if (capture) {
        return capture->logFileStatus();
    }
    OutputCapture::LogFileStatus status;
    if (logFileToWrite) {
        status.state = OutputCapture::LogFileStatus::State::writing;
    }
    return status;
}

void RunningScript::removeLogFile() {
    if (capture) {
        capture->closeLogFile();
    }
    logFileToWrite.reset();
    if (!logFilePathValue.isEmpty()) {
        ::unlink(QFile::encodeName(logFilePathValue).constData());
    }
}

void RunningScript::setForceStopAvailable(bool value) {
    forceStopAvailable = value;
    emit stopStateChanged();
}

void RunningScript::recordForceStopRequested() {
    forced = true;
    emit stopStateChanged();
}

void RunningScript::recordEnd(std::optional<int> exitCode, std::optional<int> signal) {
    endDateValue = QDateTime::currentDateTime();
    exitCodeValue = exitCode;
    signalValue = signal;
    emit ended();
}

void RunningScript::recordStartFailure(const QString& reason) {
    neverStartedValue = true;
    running = false;
    endDateValue = startDateValue;
    logs.set(reason);
}
