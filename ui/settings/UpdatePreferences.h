#pragma once

#include "PreferencesPaneViewController.h"
#include "UpdaterService.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QPushButton;

// Update: automatic checks, a check on demand and the time of the last check.
class UpdatePreferences : public PreferencesPaneViewController {
    Q_OBJECT
public:
    // Without an updater the pane says that updates are not configured and disables its controls.
    explicit UpdatePreferences(UpdaterService* updater, QWidget* parent = nullptr);

    QString toolbarItemIdentifier() const override;
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;

    QCheckBox* checkUpdatesAutomaticallyCheckBox() const { return automaticBox; }
    QLabel* lastCheckLabel() const { return lastCheck; }
    QCheckBox* checkBetaUpdateCheckbox() const { return betaBox; }
    QPushButton* checkNowButton() const { return checkButton; }

    // The label's text for a last check date ("Never" without one).
    static QString lastCheckText(const std::optional<QDateTime>& date);

public slots:
    // Asks the updater to check now; nothing without an updater.
    void checkNow();

private:
    void refresh();

    QPointer<UpdaterService> updaterService;
    QCheckBox* automaticBox = nullptr;
    QLabel* lastCheck = nullptr;
    QCheckBox* betaBox = nullptr;
    QPushButton* checkButton = nullptr;
};
