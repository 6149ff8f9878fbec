#pragma once

#include "ScriptOptions.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class ParameterListEditor;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QSpinBox;
class QToolButton;
class ScriptOptionsStore;
class TriggersEditor;

// The collapsible "Run options" section of the script editor pane: the working folder, the
// environment lines, the time limit and what a start does while a run still goes on. Closed
// at first; its header says what is set. Every valid change is stored at once; a bad
// environment line is shown under the lines and not stored until it is mended.
class RunOptionsSection : public QWidget {
    Q_OBJECT
public:
    RunOptionsSection(QString scriptId, QWidget* parent = nullptr);

    // Where the options are read and stored; none disables the section.
    void setStore(ScriptOptionsStore* value);

    bool isOpen() const;
    void setOpen(bool open);
    // The height that shows every option without scrolling (the header's alone when closed).
    int neededHeight() const;

    QToolButton* header() const { return headerButton; }
    QLineEdit* folderField() const { return folder; }
    QPlainTextEdit* environmentField() const { return environment; }
    QSpinBox* timeLimitField() const { return timeLimit; }
    QComboBox* policyField() const { return policy; }
    QLabel* folderMessage() const { return folderError; }
    QLabel* environmentMessage() const { return environmentError; }
    ParameterListEditor* parameterEditor() const { return parameters; }
    TriggersEditor* triggersEditor() const { return triggers; }

signals:
    void openChanged(bool open);

private:
    void showOptions();
    void checkFolder(const QString& folderText);
    std::optional<QStringList> checkEnvironment();
    bool hasUnsavedEnvironment() const;
    void store();
    void updateHeader();
    // The parameters' rows, kept apart from the other options' fields.
    void addParameterEditor(QFormLayout* form);
    void storeParameters();
    void storeTriggers(const std::vector<Trigger>& value);

    const QString id;
    ScriptOptionsStore* optionsStore = nullptr;
    ScriptOptions current;
    bool showing = false;
    QToolButton* headerButton;
    QScrollArea* bodyScroll;
    QWidget* body;
    QLineEdit* folder;
    QLabel* folderError;
    QPlainTextEdit* environment;
    QLabel* environmentError;
    QSpinBox* timeLimit;
    QComboBox* policy;
    ParameterListEditor* parameters = nullptr;
    TriggersEditor* triggers;
};
