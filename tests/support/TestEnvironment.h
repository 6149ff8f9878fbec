/*
 * Points the home, XDG and TMPDIR variables at a fresh temporary folder for the object's lifetime;
 * the destructor resets the defaults while they still point there, then the folder goes, then the
 * old values return.
 */
#pragma once

#include "SavedEnvironment.h"
#include "UserDefaults.h"

#include <QTemporaryDir>
#include <QtTest>

// A private home with its own XDG folders, so that tests never touch the user's files.
class TestEnvironment {
public:
    TestEnvironment() {
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        qputenv("XDG_STATE_HOME", (home.path() + "/.local/state").toUtf8());
        qputenv("TMPDIR", (home.path() + "/tmp").toUtf8());
        QDir().mkpath(home.path() + "/tmp");
        UserDefaults::resetStandard();
    }
    ~TestEnvironment() { UserDefaults::resetStandard(); }

    QString path(const QString& relative = {}) const {
        return relative.isEmpty() ? home.path() : home.path() + "/" + relative;
    }
    QString dataDirectory() const { return path(".local/share/io.tarnwick.Tarnwick"); }
    QString libraryFile() const { return dataDirectory() + "/Tarnwick.json"; }

private:
    // Must stay before home: the old values are recorded before the constructor changes them and
    // put back after the folder is removed.
    SavedEnvironment saved{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "TMPDIR"};
    QTemporaryDir home;
};
