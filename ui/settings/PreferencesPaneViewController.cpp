/*
 * Supplies the default toolbar identity that panes override, and the icon lookup they share, which
 * prefers the desktop theme to the drawings built into the program.
 */
#include "PreferencesPaneViewController.h"

#include <QFile>

// The icons are compiled into this static library; its resources need registering once.
static void registerSettingsIcons() {
    // The static's initialiser runs on the first call only, so later calls cost next to nothing.
    static const bool registered = [] {
        Q_INIT_RESOURCE(settings_icons);
        return true;
    }();
    (void)registered;
}

PreferencesPaneViewController::PreferencesPaneViewController(QWidget* parent) : QWidget(parent) {}

QString PreferencesPaneViewController::toolbarItemIdentifier() const {
    return QStringLiteral("General");
}

QIcon PreferencesPaneViewController::toolbarItemImage() const {
    return themedIcon(QStringLiteral("dialog-warning"), QStringLiteral("caution"));
}

QString PreferencesPaneViewController::toolbarItemLabel() const {
    return tr("General");
}

QIcon PreferencesPaneViewController::themedIcon(const QString& freedesktopName,
                                                const QString& fallback) {
    // Must come before the path is tested, because the drawings cannot be found until they are
    // registered. A fallback name without a drawing gives a null icon.
    registerSettingsIcons();
    const QString path = QStringLiteral(":/icons/settings/%1.svg").arg(fallback);
    const QIcon own = QFile::exists(path) ? QIcon(path) : QIcon();
    if (QIcon::hasThemeIcon(freedesktopName)) {
        return QIcon::fromTheme(freedesktopName, own);
    }
    return own;
}
