#pragma once

#include <QObject>
#include <QStringList>

// The file manager on the session bus (org.freedesktop.FileManager1), as far as showing a file
// goes: records the locations it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        shown << uris;
    }
};
