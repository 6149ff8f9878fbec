/*
 * Offers a theme list with a preview and two check boxes. A chosen theme goes from themeChosen()
 * into UserDefaults, and the resulting change signal leads to showStoredTheme(), which sets both
 * the list and the preview; the preview thus follows the stored value, not the click. Rows and
 * themes are matched by position, so themeNames must keep the order in which it was added to the
 * list.
 */
#include "SyntaxHighlightPreferences.h"

#include "BuiltInThemes.h"
#include "PreferenceCheckBoxBinding.h"
#include "ThemePreview.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

SyntaxHighlightPreferences::SyntaxHighlightPreferences(QWidget* parent)
    : PreferencesPaneViewController(parent) {
    themeNames = BuiltInThemes::names();
    themeNames.sort();
    themeNames.removeDuplicates();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(8);

    auto* form = new QFormLayout();
    themesPopUp = new QComboBox(this);
    themesPopUp->setObjectName(QStringLiteral("themesPopUpButton"));
    // Index 0 is the automatic choice: no theme stored.
    themesPopUp->addItem(tr("Automatic (follows the desktop)"));
    // The separator takes up a row of its own: automatic is row 0, the separator row 1 and the
    // first theme row 2. firstThemeIndex has to match this.
    themesPopUp->insertSeparator(1);
    themesPopUp->addItems(themeNames);
    themesPopUp->setMaxVisibleItems(20);
    // Shown while the current index is -1, which is what a stored but unknown theme gives.
    themesPopUp->setPlaceholderText(tr("None (plain text)"));
    auto* themeLabel = new QLabel(tr("&Theme:"), this);
    themeLabel->setBuddy(themesPopUp);
    form->addRow(themeLabel, themesPopUp);
    layout->addLayout(form);

    themePreview = new ThemePreview(this);
    layout->addWidget(themePreview, 1);

    useBox = new QCheckBox(tr("Use syntax highlighting"), this);
    useBox->setObjectName(QStringLiteral("useSyntaxHighlightingCheckBox"));
    layout->addWidget(useBox);
    restrictBox = new QCheckBox(tr("Restrict the language list"), this);
    restrictBox->setObjectName(QStringLiteral("restrictSyntaxHighlightCheckBox"));
    restrictBox->setToolTip(
        tr("The script editor offers only the most common languages instead of all of them."));
    layout->addWidget(restrictBox);

    new PreferenceCheckBoxBinding(useBox, QString::fromLatin1(useHighlightingKey));
    new PreferenceCheckBoxBinding(restrictBox, QString::fromLatin1(restrictKey));

    // `activated` comes from the user only; showing the stored theme does not write it back.
    connect(themesPopUp, &QComboBox::activated, this, &SyntaxHighlightPreferences::themeChosen);
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        // The highlighting switch counts too, because the preview shows its effect.
        if (key == QLatin1String(themeNameKey) || key == QLatin1String(useHighlightingKey)) {
            showStoredTheme();
        }
    });
    // Comes last, as it fills widgets created above.
    showStoredTheme();
}

QString SyntaxHighlightPreferences::toolbarItemIdentifier() const {
    return QStringLiteral("SyntaxHighlightPreferences");
}

QIcon SyntaxHighlightPreferences::toolbarItemImage() const {
    return themedIcon(QStringLiteral("preferences-desktop-theme"), QStringLiteral("highlighter"));
}

QString SyntaxHighlightPreferences::toolbarItemLabel() const {
    return tr("Syntax Highlight");
}

void SyntaxHighlightPreferences::showStoredTheme() {
    const UserDefaults& defaults = UserDefaults::standard();
    const QString name = defaults.stringValue(QString::fromLatin1(themeNameKey));
    {
        const QSignalBlocker blocker(themesPopUp);
        // Nothing stored is the automatic choice; a stored name that is not built in selects
        // nothing (the editors then use plain text).
        themesPopUp->setCurrentIndex(name.isEmpty() ? automaticIndex : popUpIndex(name));
    }
    themePreview->setHighlightingEnabled(
        defaults.boolValue(QString::fromLatin1(useHighlightingKey)));
    // The name is passed on as stored, even when it is empty or not in the list.
    themePreview->setThemeName(name);
}

int SyntaxHighlightPreferences::popUpIndex(const QString& themeName) const {
    const qsizetype at = themeNames.indexOf(themeName);
    // The theme at position 2 of themeNames is in row 4. A missing name must return -1 before the
    // offset is added, or it would land on row 1, the separator.
    return at < 0 ? -1 : static_cast<int>(at) + firstThemeIndex;
}

void SyntaxHighlightPreferences::themeChosen(int index) {
    UserDefaults& defaults = UserDefaults::standard();
    if (index == automaticIndex) {
        // Automatic is stored as the absence of a name, so the key is removed; with no name stored
        // there is nothing to do.
        if (!defaults.stringValue(QString::fromLatin1(themeNameKey)).isEmpty()) {
            defaults.removeValue(QString::fromLatin1(themeNameKey));
        }
        return;
    }
    // The reverse of popUpIndex(): row 4 is position 2. The separator's row gives -1 and is
    // refused by the range check.
    const int at = index - firstThemeIndex;
    if (at < 0 || at >= themeNames.size()) {
        return;
    }
    // The preview is not touched here; it is refreshed when UserDefaults reports the change.
    defaults.setValue(QString::fromLatin1(themeNameKey), themeNames.at(at));
}
