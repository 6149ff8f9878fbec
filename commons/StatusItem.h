#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

// One item of the desktop's status area (the tray). The owner sets plain properties at any time;
// the wrapper keeps them and copies them onto the platform item whenever one exists.
//
// The platform item comes from the status bar installed with `setSystemStatusBar` (the
// application installs the tray back-end at start-up); without one, `show()` logs and shows
// nothing. The menu is given as a QObject (a QMenu for the tray back-end) so that this library
// stays free of widgets.
class StatusItem {
public:
    // Behaviour flags, summed.
    static constexpr int removalAllowed = 2;
    static constexpr int terminationOnRemoval = 4;
    static constexpr int variableLength = -1;

    // What the wrapper needs of one platform item.
    class PlatformItem {
    public:
        virtual ~PlatformItem() = default;
        virtual QString buttonTitle() const = 0;
        virtual void setButtonTitle(const QString& title) = 0;
        // The image is a file or Qt resource path; empty means none.
        virtual QString buttonImage() const = 0;
        virtual void setButtonImage(const QString& image, bool isTemplate) = 0;
        // `action` is a slot or invokable method name of `target`, called on a click without menu.
        virtual void setButtonTarget(QObject* target, const QByteArray& action) = 0;
        virtual void setMenu(QObject* menu) = 0;
        virtual void setBehavior(int flags) = 0;
        virtual void setVisible(bool visible) = 0;
    };

    // The desktop's status area: creates and removes items.
    class StatusBar {
    public:
        virtual ~StatusBar() = default;
        virtual std::unique_ptr<PlatformItem> statusItem(int length) = 0;
        virtual void removeStatusItem(PlatformItem& item) = 0;
    };

    static void setSystemStatusBar(std::shared_ptr<StatusBar> statusBar);
    static std::shared_ptr<StatusBar> systemStatusBar();

    StatusItem() = default;
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    const std::optional<QString>& title() const { return titleValue; }
    void setTitle(std::optional<QString> title);
    // Always shown as a template image (the back-end draws it to suit the panel).
    const std::optional<QString>& image() const { return imageValue; }
    void setImage(std::optional<QString> image);
    QObject* target() const { return targetValue; }
    void setTarget(QObject* target);
    const QByteArray& action() const { return actionValue; }
    void setAction(const QByteArray& action);
    QObject* menu() const { return menuValue; }
    void setMenu(QObject* menu);
    bool quitApplicationOnRemove() const { return quitOnRemove; }
    void setQuitApplicationOnRemove(bool value);
    bool removeAllowed() const { return removeAllowedValue; }
    void setRemoveAllowed(bool value);

    // The platform item, if shown (or hidden) and not removed.
    PlatformItem* statusItem() const { return platformItem.get(); }
    int behaviorFlags() const;

    void show();
    void hide();
    void remove();

private:
    void refresh();

    std::optional<QString> titleValue;
    std::optional<QString> imageValue;
    QPointer<QObject> targetValue;
    QByteArray actionValue;
    QPointer<QObject> menuValue;
    bool quitOnRemove = false;
    bool removeAllowedValue = false;
    std::shared_ptr<StatusBar> owningBar;
    std::unique_ptr<PlatformItem> platformItem;
};
