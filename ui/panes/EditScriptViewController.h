#pragma once

#include "LanguageObject.h"
#include "Script.h"
#include "ScriptExecutorInjectionProtocol.h"
#include "ScriptsManagerInjectionProtocol.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class HVCodeEditorTextView;
class HVHotKeyField;
class PaneNoticeBar;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class LastRunsLine;
class RunHistory;
class RunOptionsSection;
class ScriptExecutorManager;
class ScriptsManager;

// The pane that edits one script record: name, text (code editor with highlighting), language,
// category, keep-log flag, global hot key and the link to an external file.
//
// Use: `new EditScriptViewController(script, parent)`, then `setScriptsManager` and
// `setScriptExecutor` (either may stay unset: without a store nothing is saved, without an
// executor `executeScript` does nothing). The record is fixed for the pane's lifetime.
// Every edit reaches the record at once, and the store saves it within a second; the library
// is also saved at once when the code editor loses the focus after an edit, and when the pane is
// hidden or destroyed.
class EditScriptViewController : public QWidget,
                                 public ScriptsManagerInjectionProtocol,
                                 public ScriptExecutorInjectionProtocol {
    Q_OBJECT
public:
    explicit EditScriptViewController(ScriptPtr script, QWidget* parent = nullptr);
    ~EditScriptViewController() override;

    ScriptPtr script() const { return record; }

    ScriptsManager* scriptsManager() const override { return manager; }
    // Also fills the category combo box with the store's categories.
    void setScriptsManager(ScriptsManager* value) override;
    ScriptExecutorManager* scriptExecutor() const override { return executor; }
    // Also gives the run options section the executor's options store.
    void setScriptExecutor(ScriptExecutorManager* value) override;

    // Actions.
    void executeScript();
    void removeLinkToFile();
    void showLinkedFileInFinder();

    void reloadLanguages();
    void applyLanguage(const LanguageObject& language);
    // The languages offered by the pop-up, in its order.
    QList<LanguageObject> languages() const { return languageObjects; }

    // The identifiers kept when "RestrictSyntaxHighlight" is on.
    static const QStringList& restrictedLanguages();

    // The widgets (for the main window and for tests).
    HVCodeEditorTextView* codeEditor() const { return codeEditorValue; }
    QLineEdit* nameTextField() const { return nameTextFieldValue; }
    QCheckBox* keepLogButton() const { return keepLogButtonValue; }
    QPushButton* startButton() const { return startButtonValue; }
    QComboBox* languagesPopUpButton() const { return languagesPopUpButtonValue; }
    HVHotKeyField* hotkeyView() const { return hotkeyViewValue; }
    QLabel* categoryLabel() const { return categoryLabelValue; }
    QComboBox* categoryComboBox() const { return categoryComboBoxValue; }
    QWidget* linkedToStackView() const { return linkedToStackViewValue; }
    QLabel* linkedToLabel() const { return linkedToLabelValue; }
    // The line under the hot-key field that says why a recorded combination was refused.
    QLabel* hotKeyMessageLabel() const { return hotKeyMessageLabelValue; }
    // The bar above the code editor that tells of the linked file changing on disk.
    PaneNoticeBar* linkedFileNoticeBar() const;
    // The collapsible section under the code editor.
    RunOptionsSection* runOptionsSection() const { return runOptionsValue; }
    // The line about the script's last recorded run (hidden until a history is given).
    LastRunsLine* lastRunsLine() const { return lastRunsValue; }
    void setRunHistory(RunHistory* history);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // The widgets and their layout; then each control bound to the record and the preferences.
    void buildLayout();
    QWidget* buildHotKeyNotice();
    QWidget* buildLinkedFileRow();
    // Gives the open run options the height they need, the rest to the editor.
    void shareHeight(QSplitter* split);
    void bindNameAndKeepLog();
    void bindLanguages();
    void bindCodeEditor();
    void bindHotKey();
    void bindLinkedFile();
    void bindCategory();

    class Private;
    std::unique_ptr<Private> d;

    ScriptPtr record;
    RunOptionsSection* runOptionsValue = nullptr;
    LastRunsLine* lastRunsValue = nullptr;
    ScriptsManager* manager = nullptr;
    ScriptExecutorManager* executor = nullptr;
    QList<LanguageObject> languageObjects;
    bool isLanguageSelectionEnabled = true;

    QLineEdit* nameTextFieldValue = nullptr;
    QCheckBox* keepLogButtonValue = nullptr;
    HVCodeEditorTextView* codeEditorValue = nullptr;
    QPushButton* startButtonValue = nullptr;
    QComboBox* languagesPopUpButtonValue = nullptr;
    HVHotKeyField* hotkeyViewValue = nullptr;
    QLabel* categoryLabelValue = nullptr;
    QComboBox* categoryComboBoxValue = nullptr;
    QWidget* linkedToStackViewValue = nullptr;
    QLabel* linkedToLabelValue = nullptr;
    QLabel* hotKeyMessageLabelValue = nullptr;
};
