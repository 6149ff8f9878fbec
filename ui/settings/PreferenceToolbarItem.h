#pragma once

#include <QAction>
#include <QPointer>

class PreferencesPaneViewController;

// A pane and the toolbar item made for it.
struct PreferenceToolbarItem {
    QPointer<PreferencesPaneViewController> paneViewController;
    QPointer<QAction> toolbarItem;

    bool operator==(const PreferenceToolbarItem&) const = default;
};
