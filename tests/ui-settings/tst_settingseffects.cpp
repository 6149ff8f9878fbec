// The settings reach an open script editor pane at once, without a restart.
#include "EditScriptViewController.h"
#include "HVCodeEditorTextView.h"
#include "Script.h"
#include "SettingsTestEnvironment.h"
#include "SyntaxHighlightPreferences.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

class TestSettingsEffects : public QObject {
    Q_OBJECT
private slots:
    void editorPaneFollowsTheSyntaxPane();
};

void TestSettingsEffects::editorPaneFollowsTheSyntaxPane() {
    SettingsTestEnvironment env;
    UserDefaults::standard().registerDefaults(
        {{"UseSyntaxtHighlighting", true}, {"RestrictSyntaxHighlight", false}});
    UserDefaults::standard().setValue("SyntaxtHighlightThemeName", "solarized-dark");
    auto script = Script::create("Greeting", "#!/bin/sh\necho hello\n", false);
    EditScriptViewController editor(script);
    QCOMPARE(editor.codeEditor()->themeName(), QString("solarized-dark"));
    QVERIFY(editor.codeEditor()->isSyntaxHighlightEnabled());
    const qsizetype allLanguages = editor.languages().size();

    SyntaxHighlightPreferences settings;
    settings.show();
    QComboBox* popUp = settings.themesPopUpButton();
    popUp->setFocus();
    QTest::keyClick(popUp, Qt::Key_Down); // the theme after solarized-dark
    const QString chosen = popUp->currentText();
    QVERIFY(chosen != "solarized-dark");
    QCOMPARE(editor.codeEditor()->themeName(), chosen);

    QTest::mouseClick(settings.useSyntaxHighlightingCheckBox(), Qt::LeftButton, {},
                      QPoint(8, settings.useSyntaxHighlightingCheckBox()->height() / 2));
    QVERIFY(!editor.codeEditor()->isSyntaxHighlightEnabled());

    QTest::mouseClick(settings.restrictLanguagesCheckBox(), Qt::LeftButton, {},
                      QPoint(8, settings.restrictLanguagesCheckBox()->height() / 2));
    QVERIFY(UserDefaults::standard().boolValue("RestrictSyntaxHighlight"));
    QVERIFY(editor.languages().size() < allLanguages);
    for (const LanguageObject& language : editor.languages()) {
        QVERIFY(EditScriptViewController::restrictedLanguages().contains(language.identifier));
    }
}

QTEST_MAIN(TestSettingsEffects)
#include "tst_settingseffects.moc"
