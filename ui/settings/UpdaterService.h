#pragma once

#include <QDateTime>
#include <QObject>
#include <optional>

// What the Update pane needs of the updater. The application wraps its updater in one of these;
// without an updater (no feed configured) the pane gets none and disables its controls.
class UpdaterService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
    // Starts a check that the user asked for (the updater shows its own result).
    virtual void checkForUpdates() = 0;
    // When the last check finished; none before the first one.
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;

signals:
    // The automatic-check flag or the last check date changed.
    void stateChanged();
};
