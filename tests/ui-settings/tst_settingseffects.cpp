// The settings reach an open script editor pane at once, without a restart.
#include "EditScriptViewController.h"
#include "HVCodeEditorTextView.h"
#include "Script.h"
#include "SettingsTestEnvironment.h"
#include "SyntaxHighlightPreferences.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

// Both tests open an editor pane first and change preferences or the palette afterwards, so what
// they see is the live update and not the state read at construction.
class TestSettingsEffects : public QObject {
    Q_OBJECT
private slots:
    void editorPaneFollowsTheSyntaxPane();
    void withoutAChosenThemeTheEditorFollowsTheDesktop();
};

void TestSettingsEffects::withoutAChosenThemeTheEditorFollowsTheDesktop() {
    SettingsTestEnvironment env;
    // Registered defaults are fallbacks, not stored values.
    UserDefaults::standard().registerDefaults(
        {{"UseSyntaxtHighlighting", true}, {"RestrictSyntaxHighlight", false}});
    const QPalette original = QApplication::palette();
    QPalette light = original;
    light.setColor(QPalette::Window, QColor("#efefef"));
    QApplication::setPalette(light);
    auto script = Script::create("Greeting", "#!/bin/sh\necho hello\n", false);
    EditScriptViewController editor(script);
    HVCodeEditorTextView* view = editor.codeEditor();
    // The view reports an empty name while it follows the desktop, although it already paints with
    // a theme.
    QCOMPARE(view->themeName(), QString()); // nothing chosen, nothing stored
    QCOMPARE(view->palette().color(QPalette::Base), QColor("#FAFAFA")); // atom-one-light

    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor("#2a2e32"));
    dark.setColor(QPalette::Base, QColor("#1b1e20"));
    QApplication::setPalette(dark);
    // A palette change reaches the widgets through events, so it is polled.
    QTRY_COMPARE(view->palette().color(QPalette::Base), QColor("#282C34")); // atom-one-dark
    // Following the desktop writes nothing: the settings keep no theme until the user chooses.
    QVERIFY(!UserDefaults::standard().contains("SyntaxtHighlightThemeName"));

    // A theme the user chose wins over the desktop's colours.
    UserDefaults::standard().setValue("SyntaxtHighlightThemeName", "atom-one-light");
    // A preference takes effect within setValue(), so no wait is needed, and the light theme wins
    // although the palette is still dark.
    QCOMPARE(view->palette().color(QPalette::Base), QColor("#FAFAFA"));
    // The palette belongs to the whole application, not to the environment, so it has to be put
    // back by hand.
    QApplication::setPalette(original);
}

void TestSettingsEffects::editorPaneFollowsTheSyntaxPane() {
    // Declared first and so destroyed last: the editor and the settings pane go while the private
    // home still exists.
    SettingsTestEnvironment env;
    UserDefaults::standard().registerDefaults(
        {{"UseSyntaxtHighlighting", true}, {"RestrictSyntaxHighlight", false}});
    UserDefaults::standard().setValue("SyntaxtHighlightThemeName", "solarized-dark");
    auto script = Script::create("Greeting", "#!/bin/sh\necho hello\n", false);
    EditScriptViewController editor(script);
    QCOMPARE(editor.codeEditor()->themeName(), QString("solarized-dark"));
    QVERIFY(editor.codeEditor()->isSyntaxHighlightEnabled());
    // The number of languages before the restriction, for comparison with the shortened list.
    const qsizetype allLanguages = editor.languages().size();

    SyntaxHighlightPreferences settings;
    settings.show();
    QComboBox* popUp = settings.themesPopUpButton();
    popUp->setFocus();
    // A key press counts as the user's choice and so writes the preference.
    QTest::keyClick(popUp, Qt::Key_Down); // the theme after solarized-dark
    const QString chosen = popUp->currentText();
    // Shows that the key really moved the selection; otherwise the next comparison would prove
    // nothing.
    QVERIFY(chosen != "solarized-dark");
    QCOMPARE(editor.codeEditor()->themeName(), chosen);

    // The click goes to the left end, where the box is drawn, because the middle of a wide check
    // box may not react.
    QTest::mouseClick(settings.useSyntaxHighlightingCheckBox(), Qt::LeftButton, {},
                      QPoint(8, settings.useSyntaxHighlightingCheckBox()->height() / 2));
    QVERIFY(!editor.codeEditor()->isSyntaxHighlightEnabled());

    QTest::mouseClick(settings.restrictLanguagesCheckBox(), Qt::LeftButton, {},
                      QPoint(8, settings.restrictLanguagesCheckBox()->height() / 2));
    QVERIFY(UserDefaults::standard().boolValue("RestrictSyntaxHighlight"));
    QVERIFY(editor.languages().size() < allLanguages);
    // The smaller size alone would not show that the right languages are left.
    for (const LanguageObject& language : editor.languages()) {
        QVERIFY(EditScriptViewController::restrictedLanguages().contains(language.identifier));
    }
}

QTEST_MAIN(TestSettingsEffects)
#include "tst_settingseffects.moc"
