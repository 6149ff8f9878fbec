#pragma once

#include <QPalette>
#include <QString>

// The theme an editor shows: the one the user chose, else one that suits the desktop's colours,
// so that a new user sees colours from the first minute.
class ThemeChoice {
public:
    ThemeChoice() = delete;

    static constexpr const char* lightTheme = "atom-one-light";
    static constexpr const char* darkTheme = "atom-one-dark";

    // The light theme on a light window background, the dark one on a dark background.
    static QString automaticThemeName(const QPalette& palette);
    // `stored` when the user chose one (not empty), else the automatic theme.
    static QString effectiveThemeName(const QString& stored, const QPalette& palette);
};
