#pragma once

#include "Published.h"

#include <QList>
#include <QString>

// Something about the stored data that the user must be told in the main window: a data folder or
// a file that other users could change, and that was therefore not used.
struct StoredDataNotice {
    enum class Kind {
        // The data folder: nothing is loaded from it or saved into it.
        folderOpenToOthers,
        // A data file: not loaded, and set aside (`setAsidePath`) when that could be done.
        fileOpenToOthers,
    };
    Kind kind = Kind::fileOpenToOthers;
    QString path;
    QString setAsidePath; // empty when nothing was set aside
    QString message;      // the text for the user

    bool operator==(const StoredDataNotice& other) const = default;
};

// The notices of this process, in the order they arose; each is added once.
class StoredDataNotices {
public:
    StoredDataNotices() = delete;

    static Published<QList<StoredDataNotice>>& shared();
    // Adds a notice unless the same kind for the same path is there already; answers whether it
    // was added.
    static bool add(const StoredDataNotice& notice);
    // Empties the list (tests).
    static void clear();

    // Sets a data file that other users can change aside, as "<name>.unsafe-<time>" beside it,
    // and adds its notice; answers the words that its error record adds ("; it was set aside
    // as ...").
    static QString setAside(const QString& file);

    static StoredDataNotice folderOpenToOthers(const QString& folder);
    static StoredDataNotice fileOpenToOthers(const QString& file, const QString& setAside);
};
