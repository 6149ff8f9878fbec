#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A file of the package's documentation (the copyright file), where it lies:
// installed beside the program (<prefix>/share/doc/tarnwick, so that an install under any prefix
// finds its own), else in the sources a build tree was made from, else where this build installs
// it.
class PackageDocument {
public:
    // `fileName` in the documentation folder; `sourcePath` its place in the source tree.
    PackageDocument(QString fileName, QString sourcePath);

    // The places looked at, in that order.
    QStringList candidates() const;
    // The first of `candidates()` that is a readable file; nothing when none is.
    std::optional<QString> location() const;
    // The first readable file of `places`.
    static std::optional<QString> firstReadable(const QStringList& places);

private:
    QString fileName;
    QString sourcePath;
};
