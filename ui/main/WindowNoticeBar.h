#pragma once

#include "Subscription.h"

#include <QWidget>

class QVBoxLayout;
class WindowNotices;
struct WindowNotice;

// The band above the main window's panes that shows the window's notices, one row each: a
// warning sign, the text, a button per action and a dismiss button. Hidden while there is none.
class WindowNoticeBar : public QWidget {
    Q_OBJECT
public:
    explicit WindowNoticeBar(WindowNotices& notices, QWidget* parent = nullptr);

private:
    void rebuild(const QList<WindowNotice>& list);
    QWidget* makeRow(const WindowNotice& notice);

    WindowNotices& source;
    QVBoxLayout* rows = nullptr;
    Subscription subscription;
};
