#pragma once

#include "SaveFailures.h"

#include <QObject>
#include <QSet>
#include <QString>

class WindowNotices;

// Keeps one notice in the main window per file that could not be saved: which file, why, that
// the changes are kept and tried again, and "Try Again". A notice goes once its file is saved.
class SaveFailureNotices : public QObject {
    Q_OBJECT
public:
    SaveFailureNotices(SaveFailures& failures, WindowNotices& notices, QObject* parent = nullptr);

    // "Tarnwick.json (No space left on device), HotKeys.json (...)": for the journal and the
    // question at the end.
    static QString summary(const QList<SaveFailures::Failure>& failures);

private:
    void update();

    SaveFailures& failures;
    WindowNotices& notices;
    QSet<QString> shownKeys;
};
