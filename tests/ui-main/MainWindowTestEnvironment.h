#pragma once

#include "SavedEnvironment.h"
#include "UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// A private home with its own XDG folders, so that the tests never touch the user's files.
class MainWindowTestEnvironment {
public:
    MainWindowTestEnvironment() {
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
        qputenv("TMPDIR", (home.path() + "/tmp").toUtf8());
        QDir().mkpath(home.path() + "/tmp");
        QDir().mkpath(home.path() + "/run");
        // The XDG rules want the runtime folder open to its owner alone, which is mode 0700.
        QFile::setPermissions(home.path() + "/run",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        UserDefaults::resetStandard();
    }
    ~MainWindowTestEnvironment() { UserDefaults::resetStandard(); }
    MainWindowTestEnvironment(const MainWindowTestEnvironment&) = delete;
    MainWindowTestEnvironment& operator=(const MainWindowTestEnvironment&) = delete;

    QString path(const QString& relative = {}) const {
        return relative.isEmpty() ? home.path() : home.path() + "/" + relative;
    }
    QString dataDirectory() const { return path(".local/share/io.tarnwick.Tarnwick"); }
    QString libraryFile() const { return dataDirectory() + "/Tarnwick.json"; }
    QString hotKeysFile() const { return dataDirectory() + "/HotKeys.json"; }

    static QByteArray read(const QString& file) {
        QFile f(file);
        // A file that cannot be opened reads as empty, so a missing file and an empty one look the
        // same to the caller.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    SavedEnvironment saved{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};
    QTemporaryDir home;
};
