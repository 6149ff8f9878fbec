#pragma once

#include <QObject>
#include <functional>

class QShortcut;
class QWidget;

// F1 in a window (wherever its focus is): opens the user guide (UserGuide) in the desktop's
// viewer through QDesktopServices, that is xdg-open. When there is no guide, or nothing could be
// started to show it, the window is handed the sentence to tell instead.
class GuideKey : public QObject {
    Q_OBJECT
public:
    using Tell = std::function<void(const QString& message)>;

    GuideKey(QWidget* window, Tell tell);

    // Opens the guide, or tells why not; true when a viewer was started.
    static bool openGuide(const Tell& tell);

    QShortcut* shortcut() const { return key; }

private:
    QShortcut* key = nullptr;
};
