#include "MainWindow.h"

#include "AppLogger.h"
#include "PreferenceKeys.h"
#include "UserDefaults.h"
#include "WindowPinning.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTimer>

const char* const MainWindow::pinnedKey = PreferenceKeys::mainWindowIsPinned;

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainWindow"));
    resize(960, 600);
    setMinimumSize(560, 340);
    // The window is the context of the connection: it ends with the window.
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(pinnedKey)) {
            AppLogger::debug(QStringLiteral("window behaviors changed"));
            applyWindowBehaviors();
        }
    });
    applyWindowBehaviors();
}

MainWindow::~MainWindow() = default;

void MainWindow::applyWindowBehaviors() {
    behavior |= fullScreenNone;
    excludedFromWindowsMenu = true;
    const bool pinned = UserDefaults::standard().boolValue(QLatin1String(pinnedKey));
    if (pinned) {
        levelValue = popUpMenuLevel;
        behavior |= canJoinAllSpaces | stationary;
    } else {
        levelValue = normalLevel;
        behavior &= ~static_cast<unsigned>(canJoinAllSpaces | stationary);
    }
    applyPinnedStateToWindowSystem(pinned);
}

void MainWindow::applyPinnedStateToWindowSystem(bool pinned) {
    if (WindowPinning* pinning = WindowPinning::installed()) {
        // Only a window that exists on the server has states; one not yet created gets them
        // when it is shown.
        if (testAttribute(Qt::WA_WState_Created) && windowHandle()) {
            pinning->setPinned(windowHandle(), pinned);
        }
        return;
    }
    if (pinningUnavailable()) {
        // The toolkit's hint means nothing to a Wayland compositor, and changing it would only
        // unmap and map the window again. The preference stays for the next X11 session.
        static bool toldWayland = false;
        if (!toldWayland) {
            toldWayland = true;
            AppLogger::debug(QStringLiteral("this Wayland session lets no application keep its "
                                            "window above the others or on every workspace: the "
                                            "pin only takes effect in an X11 session"));
        }
        return;
    }
    // Elsewhere the toolkit's hint is the only means ("every workspace" has no counterpart).
    static bool told = false;
    if (!told) {
        told = true;
        AppLogger::debug(QStringLiteral("this session cannot keep a window on every workspace: "
                                        "the pinned window is only kept above the others"));
    }
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == pinned) {
        return;
    }
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, pinned);
    if (wasVisible) {
        show(); // changing a window flag hides the window
    }
}

bool MainWindow::pinningUnavailable() {
    return !WindowPinning::installed() &&
           QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void MainWindow::setFrameAutosaveName(const QString& name) {
    autosaveName = name;
    if (name.isEmpty()) {
        return;
    }
    const QByteArray saved =
        UserDefaults::standard().value(name + QStringLiteral("Frame")).toByteArray();
    // A frame on a screen that is gone is moved onto one that exists.
    if (!saved.isEmpty() && !restoreGeometry(saved)) {
        AppLogger::debug(QStringLiteral("the saved window frame is not usable"));
    }
    if (!quitConnection && QCoreApplication::instance()) {
        // At quit the window may still be shown: it is not hidden before it goes.
        quitConnection =
            connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
                if (isVisible()) {
                    saveFrame();
                }
            });
    }
}

void MainWindow::saveFrame() {
    if (autosaveName.isEmpty()) {
        return;
    }
    emit frameWillBeSaved();
    const QByteArray frame = saveGeometry();
    const QString key = autosaveName + QStringLiteral("Frame");
    if (UserDefaults::standard().value(key).toByteArray() != frame) {
        UserDefaults::standard().setValue(key, frame);
    }
}

void MainWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    // Minimising is a spontaneous hide: the frame is kept as it was.
    if (!event->spontaneous()) {
        saveFrame();
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    WindowPinning* pinning = WindowPinning::installed();
    if (pinning && windowHandle() && !event->spontaneous()) {
        // Sent before the window is mapped: the window manager takes the states with the map
        // (it drops them whenever the window is hidden).
        pinning->setPinned(windowHandle(),
                           UserDefaults::standard().boolValue(QLatin1String(pinnedKey)));
    }
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowFullScreen)) {
        // Excluded from full screen: go back to the previous state once this change is done.
        QTimer::singleShot(0, this,
                           [this] { setWindowState(windowState() & ~Qt::WindowFullScreen); });
    }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (keyDownHandler && keyDownHandler(event)) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
