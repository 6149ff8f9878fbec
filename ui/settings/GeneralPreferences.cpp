/*
 * Builds the General pane and keeps the stored launch-at-login setting in agreement with what the
 * service reports. A click is stored by the check box's binding, launchAtStartup() passes the
 * stored value to the service, and updateLaunchAtStartupState() then copies the service's answer
 * back into the setting. A change made outside arrives as a notification and takes just that last
 * step. Without a service the login controls are disabled, while the quick launcher's hot key is
 * still set up.
 */
#include "GeneralPreferences.h"

#include "AppLogger.h"
#include "HVHotKeyField.h"
#include "LauncherHotKeyBinding.h"
#include "PreferenceCheckBoxBinding.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GeneralPreferences::GeneralPreferences(std::shared_ptr<LaunchAtLoginService> launchAtLogin,
                                       std::function<bool(const QUrl&)> openUrl, QWidget* parent)
    : PreferencesPaneViewController(parent), service(std::move(launchAtLogin)),
      opener(std::move(openUrl)) {
    // Calling an empty std::function throws, so the desktop's own opener fills in when the caller
    // gives none.
    if (!opener) {
        opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(8);

    buttonsStack = new QVBoxLayout();
    buttonsStack->setSpacing(6);
    launchCheckBox = new QCheckBox(tr("Launch at login"), this);
    launchCheckBox->setObjectName(QStringLiteral("launchAtStartupCheckBox"));
    buttonsStack->addWidget(launchCheckBox);
    auto* hint =
        new QLabel(tr("Starts Tarnwick in the background when you log in to the desktop."), this);
    hint->setWordWrap(true);
    // Disabling a label just draws it in the greyed text colour, which marks it as a hint.
    hint->setEnabled(false);
    buttonsStack->addWidget(hint);
    layout->addLayout(buttonsStack);

    failureLabel = new QLabel(this);
    failureLabel->setObjectName(QStringLiteral("launchAtStartupErrorLabel"));
    failureLabel->setWordWrap(true);
    failureLabel->setStyleSheet(QStringLiteral("color: #C01C28;"));
    failureLabel->hide();
    layout->addWidget(failureLabel);

    settingsButton = new QPushButton(tr("Open Autostart Folder…"), this);
    settingsButton->setObjectName(QStringLiteral("openSystemSettingsButton"));
    settingsButton->setToolTip(
        tr("Shows the folder of the applications that the desktop starts at login."));
    auto* row = new QHBoxLayout();
    row->addWidget(settingsButton);
    row->addStretch(1);
    layout->addLayout(row);

    // The quick launcher's own hot key, recorded like a script's; none until the user picks one.
    layout->addSpacing(12);
    auto* launcherRow = new QHBoxLayout();
    auto* launcherLabel = new QLabel(tr("Quick launcher:"), this);
    launcherField = new HVHotKeyField(this);
    launcherField->setObjectName(QStringLiteral("launcherHotKeyField"));
    launcherField->setToolTip(tr("Opens a search box that finds and runs any script."));
    launcherField->setPlaceholderText(tr("e.g. Super+Space"));
    launcherLabel->setBuddy(launcherField);
    launcherRow->addWidget(launcherLabel);
    launcherRow->addWidget(launcherField);
    launcherRow->addStretch(1);
    layout->addLayout(launcherRow);
    // Why a combination could not be set, as under a script's hot-key field.
    launcherMessage = new QLabel(this);
    launcherMessage->setObjectName(QStringLiteral("launcherHotKeyMessageLabel"));
    launcherMessage->setWordWrap(true);
    launcherMessage->hide();
    layout->addWidget(launcherMessage);
    auto* launcherHint = new QLabel(tr("None by default: click the field and press a combination. "
                                       "\"tarnwick launcher\" opens it too, from a desktop "
                                       "shortcut."),
                                    this);
    launcherHint->setObjectName(QStringLiteral("launcherHotKeyHint"));
    launcherHint->setWordWrap(true);
    launcherHint->setEnabled(false);
    layout->addWidget(launcherHint);
    // Made before the early return below, so the hot key does not depend on a login service.
    new LauncherHotKeyBinding(launcherField, launcherMessage);
    layout->addStretch(1);

    // The binding stores the user's choice before launchAtStartup() reads it.
    new PreferenceCheckBoxBinding(launchCheckBox, QString::fromLatin1(launchAtStartupKey));
    // clicked() comes from the user's action and not from setChecked(), so a box set from code
    // does not call the service again. Qt runs slots in the order they were connected, so this
    // must stay after the binding is made.
    connect(launchCheckBox, &QCheckBox::clicked, this, &GeneralPreferences::launchAtStartup);
    connect(settingsButton, &QPushButton::clicked, this, &GeneralPreferences::openSystemSettings);

    // The rest of the constructor uses the service for its state and for the name of its
    // notification, so it ends here without one.
    if (!service) {
        launchCheckBox->setEnabled(false);
        settingsButton->setEnabled(false);
        return;
    }
    // The service may have changed while no pane was there to notice, so its state replaces the
    // stored one before the first click.
    updateLaunchAtStartupState();
    // The registration goes with the pane (the observer is one of its fields); a notice posted
    // on another thread is handed to the pane's thread.
    distributedNotificationsObserver.add(distributedNotificationsObserver.center().addObserver(
        service->changeNotificationName(), [this](const Notification&) {
            // Runs at once when the notice arrives on the pane's thread and is queued otherwise.
            // Qt drops a queued call if the pane has been destroyed in the meantime.
            QMetaObject::invokeMethod(this, &GeneralPreferences::updateLaunchAtStartupState,
                                      Qt::AutoConnection);
        }));
}

GeneralPreferences::~GeneralPreferences() = default;

QString GeneralPreferences::toolbarItemIdentifier() const {
    return QStringLiteral("GeneralPreference");
}

QIcon GeneralPreferences::toolbarItemImage() const {
    return themedIcon(QStringLiteral("preferences-system"), QStringLiteral("general"));
}

QString GeneralPreferences::toolbarItemLabel() const {
    return tr("General");
}

// Works in one direction, from the service to the setting, and never calls setEnabled(). That is
// why it can answer the service's own notification without causing another change.
void GeneralPreferences::updateLaunchAtStartupState() {
    if (!service) {
        return;
    }
    const bool enabled = service->isEnabled();
    UserDefaults& defaults = UserDefaults::standard();
    const QString key = QString::fromLatin1(launchAtStartupKey);
    // A missing key is tested on its own, so a first run with the login item off still stores an
    // explicit false. An equal value is not written again.
    if (!defaults.contains(key) || defaults.boolValue(key) != enabled) {
        defaults.setValue(key, enabled);
    }
}

void GeneralPreferences::launchAtStartup() {
    if (!service) {
        return;
    }
    // Kept in a local before anything else, because updateLaunchAtStartupState() may overwrite the
    // setting and the user's wish would then be gone when the result is compared.
    const bool wanted = UserDefaults::standard().boolValue(QString::fromLatin1(launchAtStartupKey));
    service->setEnabled(wanted);
    // Show what the desktop will really do: a failed change leaves the box as it was.
    updateLaunchAtStartupState();
    // setEnabled() returns nothing, so success is judged by asking the service again. If the user
    // wanted true and the service still says false, the setting is back to false by now and the
    // "could not be added" text is shown; a later success hides it.
    if (service->isEnabled() != wanted) {
        failureLabel->setText(wanted ? tr("Tarnwick could not be added to the applications started "
                                          "at login. The log has the details.")
                                     : tr("Tarnwick could not be removed from the applications "
                                          "started at login. The log has the details."));
        failureLabel->show();
    } else {
        failureLabel->hide();
    }
}

// Shares the failure label with launchAtStartup(), so opening the folder also clears a message
// left by a failed change, and a failure here replaces it.
void GeneralPreferences::openSystemSettings() {
    if (!service) {
        return;
    }
    const QString folder = service->itemsFolder();
    // The folder may not exist before the first login item; the file manager needs it.
    QDir().mkpath(folder);
    // fromLocalFile() makes a proper file URL, so spaces or a "#" in the folder's name stay part
    // of the path.
    if (opener(QUrl::fromLocalFile(folder))) {
        failureLabel->hide();
        return;
    }
    // The log gets the untranslated text with the folder, and the pane shows the user the
    // translated one.
    AppLogger::error(QStringLiteral("openSystemSettings(_:): unable to open ") + folder);
    failureLabel->setText(tr("No file manager could open %1.").arg(folder));
    failureLabel->show();
}
