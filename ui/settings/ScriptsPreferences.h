#pragma once

#include "PreferenceKeys.h"
#include "PreferencesPaneViewController.h"
#include "Subscription.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class ScriptsManager;

// Scripts: the built-in scripts and the arrangement of the status menu.
class ScriptsPreferences : public PreferencesPaneViewController {
    Q_OBJECT
public:
    static constexpr const char* includeBuiltInScriptsKey = PreferenceKeys::includeBuiltInScripts;
    static constexpr const char* arrangeByCategoriesKey =
        PreferenceKeys::arrangeScriptMenuByCategories;
    // When a desktop notification tells the end of a run started from the tray menu or a hot
    // key: "failure" (also when unset), "always" or "never".
    static constexpr const char* runEndNotificationsKey = PreferenceKeys::runEndNotifications;
    // The memory of each run's log, in MiB (a whole number from 1 to 1024; default 8).
    static constexpr const char* logMemoryPerRunKey = PreferenceKeys::logMemoryPerRun;
    static constexpr int defaultLogMemoryPerRun = PreferenceKeys::logMemoryPerRunDefault;

    // `scriptsManager` none means the shared store.
    explicit ScriptsPreferences(ScriptsManager* scriptsManager = nullptr,
                                QWidget* parent = nullptr);

    QString toolbarItemIdentifier() const override;
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;

    QCheckBox* includeBuiltInScriptsCheckBox() const { return builtInBox; }
    QCheckBox* arrangeByCategoriesCheckBox() const { return categoriesBox; }
    // Its items carry the stored texts as their data.
    QComboBox* runEndNotificationsPopUp() const { return notificationsPopUp; }
    QSpinBox* logMemoryPerRunField() const { return logMemoryField; }
    QCheckBox* loginShellEnvironmentCheckBox() const { return loginShellBox; }
    // Under the box: what reading the login shell's environment gave.
    QLabel* loginShellEnvironmentStatus() const { return loginShellStatus; }
    QCheckBox* pauseAllTriggersCheckBox() const { return pauseBox; }

public slots:
    // Adds the built-in scripts to the store when "IncludeBuiltInScripts" is on, removes them
    // when it is off.
    void changeIncludeBuiltInScripts();

private:
    ScriptsManager* store;
    QCheckBox* builtInBox = nullptr;
    QCheckBox* categoriesBox = nullptr;
    QComboBox* notificationsPopUp = nullptr;
    QSpinBox* logMemoryField = nullptr;
    QCheckBox* loginShellBox = nullptr;
    QLabel* loginShellStatus = nullptr;
    Subscription loginShellSubscription;
    void addLoginShellEnvironment(class QVBoxLayout* layout);
    QCheckBox* pauseBox = nullptr;
    void showRunEndNotifications();
    void showLogMemoryPerRun();
};
