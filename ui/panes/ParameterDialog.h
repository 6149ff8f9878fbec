#pragma once

#include "KeyringLookup.h"
#include "RunContext.h"
#include "ScriptParameter.h"

#include <QDialog>
#include <QMap>
#include <QString>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The small form that asks for a script's parameters before it starts: the script's name as
// its title, one field per parameter (from the last values used, else the defaults), Enter
// runs (Ctrl+Enter in a multi-line field), Escape cancels. A secret field starts empty and its
// value is only ever handed to the run. A choice whose values come from a command shows them
// once the command has answered (on a thread of its own), or what went wrong.
class ParameterDialog : public QDialog {
    Q_OBJECT
public:
    ParameterDialog(const QString& scriptName, std::vector<ScriptParameter> parameters,
                    const QMap<QString, QString>& lastValues, const RunContext& context,
                    QWidget* parent = nullptr);

    // What the fields hold now, by name (secrets included: for the run only).
    QMap<QString, QString> values() const;
    // The same without the secrets: what may be remembered.
    QMap<QString, QString> rememberedValues() const;

    // The keyring's part, for the secrets remembered there: while it has not answered, a line
    // says so under each; then a value found fills its field (with a key icon and "Forget saved
    // secret" beside it) unless something was typed meanwhile, and a line says why one was not.
    void setWaitingForKeyring();
    void applyKeyring(const KeyringLookup::Result& result);
    // Whether a secret's "Remember in the keyring" is on, and whether its value is the one the
    // keyring gave (so that storing it again is not needed).
    bool remembersInKeyring(const QString& name) const;
    bool valueFromKeyring(const QString& name) const;

    // For tests and the accessibility tree: the field of a parameter and its message.
    QWidget* field(const QString& name) const;
    QLabel* message(const QString& name) const;
    QLabel* keyringNote(const QString& name) const;
    QCheckBox* rememberBox(const QString& name) const;
    QPushButton* forgetButton(const QString& name) const;
    QPushButton* runButton() const;
    // Choice commands whose answer has not come yet.
    int pendingCommands() const { return pending; }

    void accept() override;

signals:
    void choicesLoaded();
    // "Forget saved secret" was pressed for the parameter.
    void forgetRequested(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        ScriptParameter parameter;
        QWidget* field = nullptr;
        QLineEdit* line = nullptr;
        QPlainTextEdit* lines = nullptr;
        QComboBox* choice = nullptr;
        QLabel* message = nullptr;
        QString wanted; // the value to select once a command's values have come
        bool failed = false;
        // A secret's keyring part.
        QLabel* keyringNote = nullptr;
        QCheckBox* remember = nullptr;
        QPushButton* forget = nullptr;
        QAction* keyIcon = nullptr;
        QString fromKeyring; // the value the keyring gave, while the field still holds it
        bool keyringFilled = false;
    };

    QWidget* makeField(Row& row, const QString& value);
    QWidget* makeSecretField(Row& row);
    void showKeyringNote(Row& row, const QString& text);
    void forgetKeyringValue(Row& row);
    const Row* rowNamed(const QString& name) const;
    QString valueOf(const Row& row) const;
    void loadChoices(size_t index, const RunContext& context);

    std::vector<Row> rows;
    QDialogButtonBox* buttons = nullptr;
    int pending = 0;
};
