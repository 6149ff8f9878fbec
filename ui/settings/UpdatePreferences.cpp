/*
 * Builds the update pane's controls and keeps them in step with an updater service that may be
 * absent or be destroyed while the pane exists. User actions go to the service, and refresh()
 * reads the state back from it, so the pane keeps no copy of its own. The service's change signal
 * leads to the same refresh().
 */
#include "UpdatePreferences.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

UpdatePreferences::UpdatePreferences(UpdaterService* updater, QWidget* parent)
    : PreferencesPaneViewController(parent), updaterService(updater) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(8);

    automaticBox = new QCheckBox(tr("Check for updates automatically"), this);
    automaticBox->setObjectName(QStringLiteral("checkUpdatesAutomaticallyCheckBox"));
    layout->addWidget(automaticBox);

    betaBox = new QCheckBox(tr("Include beta versions"), this);
    betaBox->setObjectName(QStringLiteral("checkBetaUpdateCheckbox"));
    // The update feed has one channel only; the box says so instead of promising betas.
    betaBox->setEnabled(false);
    betaBox->setToolTip(tr("This version of Tarnwick is offered one update channel only: "
                           "beta versions are not published."));
    layout->addWidget(betaBox);

    auto* row = new QHBoxLayout();
    checkButton = new QPushButton(tr("Check Now"), this);
    checkButton->setObjectName(QStringLiteral("checkNowButton"));
    row->addWidget(checkButton);
    lastCheck = new QLabel(this);
    lastCheck->setObjectName(QStringLiteral("lastCheckLabel"));
    row->addWidget(lastCheck, 1);
    layout->addLayout(row);

    auto* note = new QLabel(this);
    note->setObjectName(QStringLiteral("updatesNote"));
    note->setWordWrap(true);
    note->setEnabled(false);
    layout->addWidget(note);
    layout->addStretch(1);

    connect(checkButton, &QPushButton::clicked, this, &UpdatePreferences::checkNow);
    // The clicked signal, unlike toggled, is not emitted by setChecked(), so refresh() cannot
    // write a value back to the service through this handler.
    connect(automaticBox, &QCheckBox::clicked, this, [this](bool checked) {
        if (updaterService) {
            updaterService->setAutomaticallyChecksForUpdates(checked);
        }
        // Reads the flag back, so the box shows what the service reports and not merely what was
        // clicked.
        refresh();
    });
    if (updaterService) {
        note->setText(tr("Tarnwick tells you about a new version and where to download it; it "
                         "never installs anything by itself."));
        connect(updaterService, &UpdaterService::stateChanged, this, &UpdatePreferences::refresh);
        // The QPointer is already null when destroyed is emitted, so this refresh takes the path
        // without a service: box unchecked, box and button disabled, last check "Never".
        connect(updaterService, &QObject::destroyed, this, &UpdatePreferences::refresh);
    } else {
        note->setText(tr("Updates are not configured in this build of Tarnwick."));
    }
    refresh();
}

QString UpdatePreferences::toolbarItemIdentifier() const {
    return QStringLiteral("UpdatePreference");
}

QIcon UpdatePreferences::toolbarItemImage() const {
    return themedIcon(QStringLiteral("system-software-update"), QStringLiteral("update"));
}

QString UpdatePreferences::toolbarItemLabel() const {
    return tr("Update");
}

QString UpdatePreferences::lastCheckText(const std::optional<QDateTime>& date) {
    // An absent date and an invalid QDateTime read the same.
    if (!date || !date->isValid()) {
        return tr("Last check: Never");
    }
    // The date is shown in the user's zone and locale: a check at 23:30 UTC appears as 01:30 of
    // the next day at UTC+2.
    return tr("Last check: %1").arg(QLocale().toString(date->toLocalTime(), QLocale::ShortFormat));
}

void UpdatePreferences::checkNow() {
    if (updaterService) {
        updaterService->checkForUpdates();
    }
}

void UpdatePreferences::refresh() {
    const bool available = !updaterService.isNull();
    {
        // Keeps this change silent for listeners on the box; the inner braces lift the block
        // before the calls that follow.
        const QSignalBlocker blocker(automaticBox);
        automaticBox->setChecked(available && updaterService->automaticallyChecksForUpdates());
    }
    automaticBox->setEnabled(available);
    checkButton->setEnabled(available);
    lastCheck->setText(
        lastCheckText(available ? updaterService->lastUpdateCheckDate() : std::nullopt));
}
