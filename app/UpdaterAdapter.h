#pragma once

#include "UpdaterService.h"

#include <QPointer>

class Updater;

// The application's updater as the Update pane sees it. It lives as a child of the updater, so
// it goes when the updater goes.
class UpdaterAdapter : public UpdaterService {
    Q_OBJECT
public:
    explicit UpdaterAdapter(Updater* updater);
    // The updater's own adapter, made at the first call (none for no updater).
    static UpdaterAdapter* of(Updater* updater);

    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool enabled) override;
    void checkForUpdates() override;
    std::optional<QDateTime> lastUpdateCheckDate() const override;

private:
    QPointer<Updater> target;
};
