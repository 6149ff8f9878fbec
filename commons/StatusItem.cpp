/*
 * Holds the wanted title, image, target, action, menu and flags, and mirrors them onto a platform
 * item that exists from show() until remove(). Each setter stores its value and calls refresh(),
 * which does nothing while there is no item, so properties can be set before or after show().
 * hide() keeps the item and only makes it invisible.
 */
#include "StatusItem.h"

#include "AppLogger.h"

namespace {

std::shared_ptr<StatusItem::StatusBar>& installedStatusBar() {
    static std::shared_ptr<StatusItem::StatusBar> bar;
    return bar;
}

} // namespace

void StatusItem::setSystemStatusBar(std::shared_ptr<StatusBar> statusBar) {
    installedStatusBar() = std::move(statusBar);
}

std::shared_ptr<StatusItem::StatusBar> StatusItem::systemStatusBar() {
    return installedStatusBar();
}

StatusItem::~StatusItem() {
    remove();
}

void StatusItem::setTitle(std::optional<QString> title) {
    titleValue = std::move(title);
    refresh();
}

void StatusItem::setImage(std::optional<QString> image) {
    imageValue = std::move(image);
    refresh();
}

void StatusItem::setTarget(QObject* target) {
    targetValue = target;
    refresh();
}

void StatusItem::setAction(const QByteArray& action) {
    actionValue = action;
    refresh();
}

void StatusItem::setMenu(QObject* menu) {
    menuValue = menu;
    refresh();
}

void StatusItem::setQuitApplicationOnRemove(bool value) {
    quitOnRemove = value;
    refresh();
}

void StatusItem::setRemoveAllowed(bool value) {
    removeAllowedValue = value;
    refresh();
}

int StatusItem::behaviorFlags() const {
    // With both options on, the sum is 2 + 4 = 6; with neither it is 0.
    return (removeAllowedValue ? removalAllowed : 0) + (quitOnRemove ? terminationOnRemoval : 0);
}

void StatusItem::show() {
    if (!platformItem) {
        // The bar is kept with its item, so that remove() goes back to the bar that made it even
        // if another has been installed since.
        owningBar = systemStatusBar();
        if (!owningBar) {
            AppLogger::error(QStringLiteral("show(): no status bar is available"));
            return;
        }
        platformItem = owningBar->statusItem(variableLength);
        if (!platformItem) {
            owningBar.reset();
            AppLogger::error(QStringLiteral("show(): the status bar gave no item"));
            return;
        }
        // Copies everything set so far onto the new item before it becomes visible.
        refresh();
    }
    platformItem->setVisible(true);
}

void StatusItem::hide() {
    if (platformItem) {
        platformItem->setVisible(false);
    }
}

void StatusItem::remove() {
    if (platformItem) {
        if (owningBar) {
            // The bar must be told while the item is still alive; the item is then destroyed
            // before the reference to its bar is dropped.
            owningBar->removeStatusItem(*platformItem);
        }
        platformItem.reset();
        owningBar.reset();
    }
}

void StatusItem::refresh() {
    if (!platformItem) {
        return;
    }
    // An absent title counts as different from any title, so it is always written.
    if (!titleValue || platformItem->buttonTitle() != *titleValue) {
        platformItem->setButtonTitle(titleValue.value_or(QString()));
    }
    const QString current = platformItem->buttonImage();
    // No image and an empty path count as equal, so an item without an image isn't written again.
    const bool imageDiffers = imageValue ? current != *imageValue : !current.isEmpty();
    if (imageDiffers) {
        platformItem->setButtonImage(imageValue.value_or(QString()), true);
    }
    platformItem->setButtonTarget(targetValue, actionValue);
    platformItem->setMenu(menuValue);
    platformItem->setBehavior(behaviorFlags());
}
