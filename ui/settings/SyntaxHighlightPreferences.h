#pragma once

#include "PreferenceKeys.h"
#include "PreferencesPaneViewController.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class ThemePreview;

// Syntax Highlight: the editor's theme, with a preview, and the two highlighting choices.
class SyntaxHighlightPreferences : public PreferencesPaneViewController {
    Q_OBJECT
public:
    static constexpr const char* themeNameKey = PreferenceKeys::syntaxHighlightThemeName;
    static constexpr const char* useHighlightingKey = PreferenceKeys::useSyntaxHighlighting;
    static constexpr const char* restrictKey = PreferenceKeys::restrictSyntaxHighlight;

    explicit SyntaxHighlightPreferences(QWidget* parent = nullptr);

    QString toolbarItemIdentifier() const override;
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;

    // The pop-up's themes: every built-in theme name, sorted ascending. The pop-up lists them
    // after "Automatic (follows the desktop)" and a separator.
    QStringList themesArrangedObjects() const { return themeNames; }
    static constexpr int automaticIndex = 0;
    static constexpr int firstThemeIndex = 2;
    // The pop-up's index of a built-in theme; -1 for any other name.
    int popUpIndex(const QString& themeName) const;
    QComboBox* themesPopUpButton() const { return themesPopUp; }
    QCheckBox* useSyntaxHighlightingCheckBox() const { return useBox; }
    QCheckBox* restrictLanguagesCheckBox() const { return restrictBox; }
    ThemePreview* preview() const { return themePreview; }

private:
    void showStoredTheme();
    void themeChosen(int index);

    QStringList themeNames;
    QComboBox* themesPopUp = nullptr;
    QCheckBox* useBox = nullptr;
    QCheckBox* restrictBox = nullptr;
    ThemePreview* themePreview = nullptr;
};
