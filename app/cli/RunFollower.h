#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// Receives the signals of one run from the running instance: the parts of its log sent to this
// process, and its end.
class RunFollower : public QObject {
    Q_OBJECT
public:
    explicit RunFollower(QObject* parent = nullptr) : QObject(parent) {}

    // Until the run's id is known, every run's signals are ignored.
    void setRunId(const QString& id) { runIdValue = id; }
    QString runId() const { return runIdValue; }

    std::function<void(const QString& text)> onOutput;
    std::function<void(int exitCode, int signalNumber)> onEnded;

public slots:
    void runOutput(const QString& runId, const QString& text);
    void runEnded(const QString& runId, const QString& scriptId, int exitCode, int signalNumber);

private:
    QString runIdValue;
};
