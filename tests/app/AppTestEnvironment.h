#pragma once

#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// The private home of TestEnvironment, with its settings folder made and a few helpers more.
class AppTestEnvironment : public TestEnvironment {
public:
    AppTestEnvironment() { QDir().mkpath(path(".config")); }

    QString settingsFile() const { return path(".config/io.tarnwick.Tarnwick.conf"); }

    // A library file, one record per (name, category, builtIn) — written pretty-printed so that a
    // save by the application (compact) can be told apart.
    void writeLibrary(const QByteArray& json) const {
        QDir().mkpath(dataDirectory());
        QFile file(libraryFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }
};
