#pragma once

#include "UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// A private home with its own XDG folders, so that tests never touch the user's files.
class AppTestEnvironment {
public:
    AppTestEnvironment() {
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        qputenv("TMPDIR", (home.path() + "/tmp").toUtf8());
        QDir().mkpath(home.path() + "/tmp");
        QDir().mkpath(home.path() + "/.config");
        UserDefaults::resetStandard();
    }
    ~AppTestEnvironment() { UserDefaults::resetStandard(); }

    QString path(const QString& relative = {}) const {
        return relative.isEmpty() ? home.path() : home.path() + "/" + relative;
    }
    QString dataDirectory() const { return path(".local/share/io.tarnwick.Tarnwick"); }
    QString libraryFile() const { return dataDirectory() + "/Tarnwick.json"; }
    QString settingsFile() const { return path(".config/io.tarnwick.Tarnwick.conf"); }

    // A library file, one record per (name, category, builtIn) — written pretty-printed so that a
    // save by the application (compact) can be told apart.
    void writeLibrary(const QByteArray& json) const {
        QDir().mkpath(dataDirectory());
        QFile file(libraryFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }

private:
    QTemporaryDir home;
};
