#pragma once

#include "ScriptOptions.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The parameters part of the "Run options" section: one row per parameter (name, label, kind,
// default, required, a secret remembered in the keyring, a choice's values or the command that
// prints them), rows added, removed and moved with the buttons beside the table, and the two
// options of how values and arguments are passed. A change that leaves a bad declaration (a name
// that is not one, a name twice, a choice without values) is shown under the table and not handed
// on until it is mended.
class ParameterListEditor : public QWidget {
    Q_OBJECT
public:
    explicit ParameterListEditor(QWidget* parent = nullptr);

    // Shows these options' parameters (without telling `changed`).
    void display(const ScriptOptions& options);
    // Copies what is shown into `options`; false (and nothing copied) while a row is bad.
    bool applyTo(ScriptOptions& options) const;

    enum Column { name, label, kind, defaultValue, required, keyring, values, columnCount };

    QTableWidget* table() const { return tableValue; }
    QLabel* messageLabel() const { return message; }
    QCheckBox* asArgumentsBox() const { return asArguments; }
    QCheckBox* argumentsFirstBox() const { return argumentsFirst; }
    QPushButton* addButton() const { return add; }
    QPushButton* removeButton() const { return removeRow; }
    QPushButton* upButton() const { return up; }
    QPushButton* downButton() const { return down; }

    // The row's declaration as the table shows it.
    ScriptParameter parameterAt(int row) const;
    std::vector<ScriptParameter> parameters() const;

signals:
    // Something valid changed.
    void changed();

private:
    void insertRow(int row, const ScriptParameter& parameter);
    void moveRow(int from, int to);
    void edited();
    void updateButtons();
    void lockSecretDefault(int row);
    void fitTable();

    QTableWidget* tableValue;
    QLabel* message;
    QCheckBox* asArguments;
    QCheckBox* argumentsFirst;
    QPushButton* add;
    QPushButton* removeRow;
    QPushButton* up;
    QPushButton* down;
    bool showing = false;
};
