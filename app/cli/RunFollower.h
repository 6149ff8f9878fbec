#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <utility>

// Receives the end of a run that the running instance writes into this process's standard
// output and standard error. An end that arrives before the run's id is known (the answer to
// the start and the end can be handled in either order) is kept until it is.
class RunFollower : public QObject {
    Q_OBJECT
public:
    explicit RunFollower(QObject* parent = nullptr) : QObject(parent) {}

    // Calls onEnded at once (from the event loop) when the end is already known.
    void setRunId(const QString& id);
    QString runId() const { return runIdValue; }

    std::function<void(int exitCode, int signalNumber)> onEnded;

public slots:
    void runFinished(const QString& runId, int exitCode, int signalNumber);

private:
    QString runIdValue;
    QHash<QString, std::pair<int, int>> earlyEnds;
};
