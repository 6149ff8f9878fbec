#pragma once

#include "StatusItem.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

class QMenu;

// Status items as tray icons (StatusNotifierItem over D-Bus, else an XEmbed tray). A click,
// left or right, opens the item's menu, as users of a menu-bar item expect; without a menu a
// left click calls the target's action. The title becomes the tooltip.
class TrayStatusItem : public QObject, public StatusItem::PlatformItem {
    Q_OBJECT
public:
    TrayStatusItem();
    ~TrayStatusItem() override;

    QString buttonTitle() const override { return title; }
    void setButtonTitle(const QString& title) override;
    QString buttonImage() const override { return image; }
    void setButtonImage(const QString& image, bool isTemplate) override;
    void setButtonTarget(QObject* target, const QByteArray& action) override;
    void setMenu(QObject* menu) override;
    void setBehavior(int flags) override { behavior = flags; }
    void setVisible(bool visible) override;

    int behaviorFlags() const { return behavior; }
    QSystemTrayIcon& trayIcon() { return icon; }

private:
    void activated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon icon;
    QString title;
    QString image;
    QPointer<QObject> target;
    QByteArray action;
    QPointer<QMenu> menu;
    int behavior = 0;
};

class TrayStatusBar : public StatusItem::StatusBar {
public:
    std::unique_ptr<StatusItem::PlatformItem> statusItem(int length) override;
    void removeStatusItem(StatusItem::PlatformItem& item) override;

    // Whether a tray (StatusNotifierItem host or XEmbed tray) exists now.
    static bool isAvailable();
};
