/*
 * Redirects the home and XDG variables to a temporary folder for the object's lifetime and resets
 * the standard UserDefaults at both ends.
 */
#pragma once

#include "SavedEnvironment.h"
#include "UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// A private home with its own XDG folders, so that the tests never touch the user's files.
class SettingsTestEnvironment {
public:
    SettingsTestEnvironment() {
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        UserDefaults::resetStandard();
    }
    // The body runs before the members go, thus while the private folder still exists.
    ~SettingsTestEnvironment() { UserDefaults::resetStandard(); }
    SettingsTestEnvironment(const SettingsTestEnvironment&) = delete;
    SettingsTestEnvironment& operator=(const SettingsTestEnvironment&) = delete;

    QString path(const QString& relative = {}) const {
        return relative.isEmpty() ? home.path() : home.path() + "/" + relative;
    }

private:
    // Declared first, so it is constructed before the constructor's body overwrites these
    // variables.
    SavedEnvironment saved{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    QTemporaryDir home;
};
