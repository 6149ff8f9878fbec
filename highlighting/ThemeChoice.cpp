#include "ThemeChoice.h"

#include <QColor>

QString ThemeChoice::automaticThemeName(const QPalette& palette) {
    // Perceived lightness, so that a saturated dark blue counts as dark.
    const bool dark = palette.color(QPalette::Window).lightnessF() < 0.5;
    return QLatin1String(dark ? darkTheme : lightTheme);
}

QString ThemeChoice::effectiveThemeName(const QString& stored, const QPalette& palette) {
    return stored.isEmpty() ? automaticThemeName(palette) : stored;
}
