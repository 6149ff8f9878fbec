#pragma once

#include "Published.h"

#include <QList>
#include <QString>
#include <functional>

// Something the user must know that is not an answer to what they just did (a file that could
// not be read, a data folder others can write): a line of text and the actions it offers. The
// main window shows every notice above its panes until the user dismisses it.
struct WindowNotice {
    struct Action {
        QString title;
        std::function<void()> trigger;
    };

    // One notice per key: posting another with the same key replaces it.
    QString key;
    QString text;
    QList<Action> actions;
};

// The notices of the main window, in the order they were posted. Main thread only.
class WindowNotices {
public:
    // The application's notices (the main window shows these).
    static WindowNotices& shared();

    WindowNotices() = default;
    WindowNotices(const WindowNotices&) = delete;
    WindowNotices& operator=(const WindowNotices&) = delete;

    Published<QList<WindowNotice>> notices;

    void post(const WindowNotice& notice);
    void dismiss(const QString& key);
    bool isEmpty() const { return notices.value().isEmpty(); }
};
