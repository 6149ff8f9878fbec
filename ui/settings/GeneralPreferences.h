#pragma once

#include "DistributedNotificationsObserver.h"
#include "LaunchAtLoginService.h"
#include "PreferenceKeys.h"
#include "PreferencesPaneViewController.h"

#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class HVHotKeyField;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// General: launch at login, kept in agreement with the desktop's login items.
class GeneralPreferences : public PreferencesPaneViewController {
    Q_OBJECT
public:
    static constexpr const char* launchAtStartupKey = PreferenceKeys::launchAtStartup;

    explicit GeneralPreferences(std::shared_ptr<LaunchAtLoginService> launchAtLogin,
                                std::function<bool(const QUrl&)> openUrl = {},
                                QWidget* parent = nullptr);
    ~GeneralPreferences() override;

    QString toolbarItemIdentifier() const override;
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;

    QCheckBox* launchAtStartupCheckBox() const { return launchCheckBox; }
    QPushButton* openSystemSettingsButton() const { return settingsButton; }
    QLabel* errorLabel() const { return failureLabel; }
    QVBoxLayout* buttonsStackView() const { return buttonsStack; }
    // The quick launcher's global hot key.
    HVHotKeyField* launcherHotKeyField() const { return launcherField; }
    // The line under it that says why its combination could not be set.
    QLabel* launcherHotKeyMessageLabel() const { return launcherMessage; }

public slots:
    // Copies the login-items state into "LaunchAtStartup".
    void updateLaunchAtStartupState();
    // Applies "LaunchAtStartup" to the login items.
    void launchAtStartup();
    // Opens the folder of the desktop's login items in the file manager.
    void openSystemSettings();

private:
    std::shared_ptr<LaunchAtLoginService> service;
    std::function<bool(const QUrl&)> opener;
    DistributedNotificationsObserver distributedNotificationsObserver;
    QCheckBox* launchCheckBox = nullptr;
    QPushButton* settingsButton = nullptr;
    QLabel* failureLabel = nullptr;
    QVBoxLayout* buttonsStack = nullptr;
    HVHotKeyField* launcherField = nullptr;
    QLabel* launcherMessage = nullptr;
};
