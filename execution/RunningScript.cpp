#include "RunningScript.h"

#include "ChildProcess.h"
#include "MemoryAdvice.h"
#include "OutputCapture.h"

#include <QUuid>

RunningScript::RunningScript(const QString& name)
    : logs(QString(QLatin1String(""))),
      idValue(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()), nameValue(name),
      startDateValue(QDateTime::currentDateTime()) {}

RunningScript::~RunningScript() = default;

RunningScriptPtr RunningScript::create(const QString& name) {
    return std::make_shared<RunningScript>(name);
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
    // The capture belongs to this object and goes with it, so the sink never outlives it.
    capture->start([this](const QString& text) { appendOutput(text); },
                   [this](OutputStream stream, const QByteArray& bytes) {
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

void RunningScript::appendOutput(const QString& text) {
    logs.modify([&](QString& log) {
        const QChar* before = log.constData();
        const qsizetype capacity = log.capacity();
        log.append(text); // in place: the log has no other holder
        if (log.constData() != before || log.capacity() != capacity) {
            MemoryAdvice::preferHugePages(log.data_ptr().d_ptr());
        }
    });
}

void RunningScript::recordEnd(std::optional<int> exitCode, std::optional<int> signal) {
    endDateValue = QDateTime::currentDateTime();
    exitCodeValue = exitCode;
    signalValue = signal;
    emit ended();
}
