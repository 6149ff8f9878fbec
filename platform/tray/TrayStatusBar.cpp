#include "TrayStatusBar.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMetaObject>
#include <QScreen>

TrayStatusItem::TrayStatusItem() {
    connect(&icon, &QSystemTrayIcon::activated, this, &TrayStatusItem::activated);
}

TrayStatusItem::~TrayStatusItem() {
    icon.hide();
}

void TrayStatusItem::setButtonTitle(const QString& value) {
    title = value;
    icon.setToolTip(value);
}

void TrayStatusItem::setButtonImage(const QString& value, bool /*isTemplate*/) {
    // Tray icons are not tinted by the panel; the image is drawn to read on light and dark ones.
    image = value;
    icon.setIcon(value.isEmpty() ? QIcon() : QIcon(value));
}

void TrayStatusItem::setButtonTarget(QObject* value, const QByteArray& actionValue) {
    target = value;
    action = actionValue;
}

void TrayStatusItem::setMenu(QObject* value) {
    menu = qobject_cast<QMenu*>(value);
    if (icon.contextMenu() != menu.data()) {
        icon.setContextMenu(menu);
    }
}

void TrayStatusItem::setVisible(bool visible) {
    icon.setVisible(visible);
}

void TrayStatusItem::activated(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger) {
        return; // a right click opens the context menu by itself
    }
    if (menu) {
        // Open below (or above) the icon when its place is known, else at the pointer.
        const QRect place = icon.geometry();
        QPoint at = place.isValid() ? place.bottomLeft() + QPoint(0, 1) : QCursor::pos();
        if (place.isValid()) {
            if (QScreen* screen = QGuiApplication::screenAt(place.center())) {
                const QSize size = menu->sizeHint();
                if (at.y() + size.height() > screen->availableGeometry().bottom()) {
                    at.setY(place.top() - size.height());
                }
            }
        }
        menu->popup(at);
        return;
    }
    if (target && !action.isEmpty()) {
        QMetaObject::invokeMethod(target, action.constData(), Qt::DirectConnection);
    }
}

std::unique_ptr<StatusItem::PlatformItem> TrayStatusBar::statusItem(int /*length*/) {
    return std::make_unique<TrayStatusItem>();
}

void TrayStatusBar::removeStatusItem(StatusItem::PlatformItem& item) {
    item.setVisible(false);
}

bool TrayStatusBar::isAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}
