#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

// The base of every settings pane: a view with a toolbar identity. The window shows one pane at
// a time; the pane's size hint decides the window's height.
class PreferencesPaneViewController : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesPaneViewController(QWidget* parent = nullptr);

    // The identifier of the pane's toolbar item.
    virtual QString toolbarItemIdentifier() const;
    // The toolbar item's image; a null icon shows the label alone.
    virtual QIcon toolbarItemImage() const;
    // The toolbar item's label, also the window title while the pane is shown.
    virtual QString toolbarItemLabel() const;

    // A freedesktop icon from the current icon theme, or our own drawing from
    // ":/icons/settings/<fallback>.svg" when the theme has none (or there is no theme).
    static QIcon themedIcon(const QString& freedesktopName, const QString& fallback);
};
