/*
 * Holds the settings panes in a frame that hides instead of closing and remembers where it was. A
 * column layout stacks the toolbar, a separator, the guide notice and the content view;
 * chromeHeight() adds up what stands above the content, so that whoever sizes the window can add
 * the pane's height to it. Moves and resizes restart a short timer that ends in saveFrame(),
 * hiding saves at once, and placeInitially() reads the saved text back at construction.
 */
#include "PreferencesWindow.h"

#include "GuideKey.h"
#include "GuideNoticeLine.h"
#include "UserDefaults.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStringList>
#include <QToolBar>
#include <QVBoxLayout>

const char* const PreferencesWindow::frameAutosaveName = "PreferencesWindow";

PreferencesWindow::PreferencesWindow() : QWidget(nullptr) {
    // Titled and closable only: a settings window is neither minimised nor maximised.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The controller sets the height; the layout must not fight it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->hide();
    separator = line;
    layout->addWidget(separator);
    notice = new GuideNoticeLine(this);
    layout->addWidget(notice);
    connect(notice, &GuideNoticeLine::visibilityChanged, this, &PreferencesWindow::chromeChanged);
    new GuideKey(this, [this](const QString& message) { notice->tell(message); });
    content = new QWidget(this);
    content->setObjectName(QStringLiteral("contentView"));
    layout->addWidget(content, 1);

    // Each move or resize restarts the wait, so a steady drag writes the frame once, 400 ms after
    // its last event.
    saveTimer.setSingleShot(true);
    saveTimer.setInterval(400);
    connect(&saveTimer, &QTimer::timeout, this, [this] { saveFrame(); });

    placeInitially();
}

PreferencesWindow::~PreferencesWindow() = default;

void PreferencesWindow::placeInitially() {
    resize(initialWidth, initialHeight);
    if (const auto frame = savedFrame()) {
        // Only where a screen still shows it (a monitor may have gone since).
        for (const QScreen* screen : QGuiApplication::screens()) {
            if (screen->availableGeometry().intersects(*frame)) {
                setGeometry(*frame);
                return;
            }
        }
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // On a 1920 by 1080 screen at the origin, a 420 by 300 window gets its top left corner at
        // (750, 390).
        QRect r = geometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

void PreferencesWindow::setToolbar(QToolBar* toolbar) {
    if (bar == toolbar) {
        return;
    }
    if (bar) {
        layout->removeWidget(bar);
        // Deleting the old bar also deletes the actions that are its children, so pointers to them
        // must not be used after this call.
        delete bar;
        bar = nullptr;
    }
    if (toolbar) {
        toolbar->setParent(this);
        layout->insertWidget(0, toolbar);
        toolbar->show();
        bar = toolbar;
    }
    separator->setVisible(bar != nullptr);
}

int PreferencesWindow::chromeHeight() const {
    int h = 0;
    if (bar) {
        h += bar->sizeHint().height();
        h += separator->sizeHint().height();
    }
    // isHidden() asks only about the notice itself; isVisible() would be false for as long as the
    // whole window is hidden, and the height would come out too small.
    if (!notice->isHidden()) {
        // Its text wraps at the window's width.
        h += notice->hasHeightForWidth() ? notice->heightForWidth(width())
                                         : notice->sizeHint().height();
    }
    return h;
}

std::optional<QRect> PreferencesWindow::savedFrame() {
    const QStringList parts =
        UserDefaults::standard().stringValue(QString::fromLatin1(frameAutosaveName)).split(' ');
    // The text is x, y, width and height, as in "100 80 420 300". An unset value splits into one
    // empty part and is rejected here.
    if (parts.size() != 4) {
        return std::nullopt;
    }
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    if (v[2] <= 0 || v[3] <= 0) {
        return std::nullopt;
    }
    return QRect(v[0], v[1], v[2], v[3]);
}

void PreferencesWindow::saveFrame() const {
    const QRect g = geometry();
    const QString text =
        QStringLiteral("%1 %2 %3 %4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    if (UserDefaults::standard().stringValue(QString::fromLatin1(frameAutosaveName)) != text) {
        UserDefaults::standard().setValue(QString::fromLatin1(frameAutosaveName), text);
    }
}

void PreferencesWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close)) {
        hide();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PreferencesWindow::closeEvent(QCloseEvent* event) {
    // The window lives as long as the process; closing only hides it.
    hide();
    event->ignore();
}

void PreferencesWindow::hideEvent(QHideEvent* event) {
    // The pending save is dropped because the frame is written right here.
    saveTimer.stop();
    saveFrame();
    QWidget::hideEvent(event);
}

void PreferencesWindow::moveEvent(QMoveEvent* event) {
    // Placing the window before it is first shown is no choice of the user and starts no save.
    if (isVisible()) {
        saveTimer.start();
    }
    QWidget::moveEvent(event);
}

void PreferencesWindow::resizeEvent(QResizeEvent* event) {
    if (isVisible()) {
        saveTimer.start();
    }
    QWidget::resizeEvent(event);
}
