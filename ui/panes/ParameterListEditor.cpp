/*
 * Edits a script's parameter declarations in a table, one row each, with two checkboxes for how
 * arguments are passed. The table itself is the store: display fills it through insertRow, and
 * parameterAt reads a row back into a ScriptParameter. User changes run through edited, which
 * brings the rows' locks up to date, checks the declarations and emits changed only when there are
 * no errors; applyTo then writes the result into the options. Because table items also signal
 * changes made by code, the showing flag mutes edited while rows are being filled or adjusted.
 */
#include "ParameterListEditor.h"

#include "ErrorLine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A choice's values are written in one cell, separated by "|"; a cell that starts with "$ "
// holds the command that prints them instead.
const QString commandMark = QStringLiteral("$ ");
const QChar separator = QLatin1Char('|');

// The reverse of readValues: the choices "a" and "b" become "a|b", the command "ls" becomes "$
// ls". A command takes precedence if both are set.
QString valuesText(const ScriptParameter& parameter) {
    if (!parameter.choiceCommand.isEmpty()) {
        return commandMark + parameter.choiceCommand;
    }
    return parameter.choices.join(separator);
}

// Appends to the parameter's choices, so it expects one that has none yet. Blank parts are
// dropped: "a | | b" gives "a" and "b".
void readValues(const QString& text, ScriptParameter& parameter) {
    const QString trimmed = text.trimmed();
    // Tested before splitting, so a pipe inside a command survives: "$ ls | sort" gives the
    // command "ls | sort". The mark is compared without its space, so "$ls" works as well.
    if (trimmed.startsWith(commandMark.trimmed())) {
        parameter.choiceCommand = trimmed.mid(1).trimmed();
        return;
    }
    for (const QString& value : trimmed.split(separator)) {
        if (!value.trimmed().isEmpty()) {
            parameter.choices << value.trimmed();
        }
    }
}

QTableWidgetItem* textItem(const QString& text) {
    return new QTableWidgetItem(text);
}

} // namespace

ParameterListEditor::ParameterListEditor(QWidget* parent) : QWidget(parent) {
    tableValue = new QTableWidget(0, columnCount, this);
    tableValue->setObjectName(QStringLiteral("parameterTable"));
    tableValue->setHorizontalHeaderLabels({tr("Name"), tr("Label"), tr("Kind"), tr("Default"),
                                           tr("Required"), tr("Keyring"),
                                           tr("Values (a|b, or $ command)")});
    tableValue->verticalHeader()->hide();
    tableValue->horizontalHeader()->setStretchLastSection(true);
    tableValue->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableValue->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the table for the next widget instead of walking through the cells.
    tableValue->setTabKeyNavigation(false);
    tableValue->setWordWrap(false);

    add = new QPushButton(tr("Add"), this);
    removeRow = new QPushButton(tr("Remove"), this);
    up = new QPushButton(tr("Move Up"), this);
    down = new QPushButton(tr("Move Down"), this);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {add, removeRow, up, down}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(tableValue, 1);
    row->addLayout(buttons);

    message = ErrorLine::create(this);
    message->setObjectName(QStringLiteral("parameterMessage"));

    asArguments = new QCheckBox(
        tr("Also pass the parameters as positional arguments (never a secret)"), this);
    asArguments->setToolTip(tr("Every user of this computer can read a process's arguments: a "
                               "secret reaches the script only as TARNWICK_PARAM_<name>."));
    argumentsFirst = new QCheckBox(tr("Pass arguments as $1, $2, …"), this);
    argumentsFirst->setToolTip(tr("Off: the script's first three arguments are /bin/sh, -c and "
                                  "its file, so the first one given is $4."));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(row);
    layout->addWidget(message);
    layout->addWidget(asArguments);
    layout->addWidget(argumentsFirst);

    // Fires for changes made by code too, which is why insertRow, display and edited set showing
    // around theirs.
    connect(tableValue, &QTableWidget::itemChanged, this, &ParameterListEditor::edited);
    connect(tableValue, &QTableWidget::itemSelectionChanged, this,
            &ParameterListEditor::updateButtons);
    connect(asArguments, &QCheckBox::toggled, this, &ParameterListEditor::edited);
    connect(argumentsFirst, &QCheckBox::toggled, this, &ParameterListEditor::edited);
    connect(add, &QPushButton::clicked, this, [this] {
        const int at = tableValue->rowCount();
        ScriptParameter fresh;
        // Numbered by position: with two rows in the table the new one is named "param3".
        fresh.name = QStringLiteral("param%1").arg(at + 1);
        insertRow(at, fresh);
        tableValue->setCurrentCell(at, name);
        tableValue->editItem(tableValue->item(at, name));
        // insertRow mutes the signals of its own items, so the check and the changed signal have
        // to be started by hand.
        edited();
    });
    connect(removeRow, &QPushButton::clicked, this, [this] {
        const int current = tableValue->currentRow();
        if (current >= 0) {
            tableValue->removeRow(current);
            // Removing a row does not emit itemChanged, so this has to be called explicitly.
            edited();
        }
    });
    connect(up, &QPushButton::clicked, this, [this] {
        const int current = tableValue->currentRow();
        if (current > 0) {
            moveRow(current, current - 1);
        }
    });
    connect(down, &QPushButton::clicked, this, [this] {
        const int current = tableValue->currentRow();
        if (current >= 0 && current + 1 < tableValue->rowCount()) {
            moveRow(current, current + 1);
        }
    });
    updateButtons();
}

void ParameterListEditor::insertRow(int at, const ScriptParameter& parameter) {
    // display calls this with showing already on, and it has to stay on for the rows that follow,
    // so the earlier state is restored rather than set to false.
    const bool wasShowing = showing;
    showing = true;
    tableValue->insertRow(at);
    tableValue->setItem(at, name, textItem(parameter.name));
    tableValue->setItem(at, label, textItem(parameter.label));
    auto* kinds = new QComboBox(tableValue);
    // The index in the box is the numeric value of the kind, and parameterAt casts it back. This
    // depends on the kinds running from 0 without gaps and on secret being the last.
    for (int i = 0; i <= static_cast<int>(ScriptParameter::Kind::secret); ++i) {
        kinds->addItem(ScriptParameter::kindTitle(static_cast<ScriptParameter::Kind>(i)));
    }
    // Set before the connection is made, so the initial kind does not count as an edit.
    kinds->setCurrentIndex(static_cast<int>(parameter.kind));
    connect(kinds, &QComboBox::currentIndexChanged, this, &ParameterListEditor::edited);
    tableValue->setCellWidget(at, kind, kinds);
    tableValue->setItem(at, defaultValue, textItem(parameter.defaultValue));
    auto* requiredItem = new QTableWidgetItem;
    // Leaves out the editable flag: the cell can be ticked but takes no text.
    requiredItem->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    requiredItem->setCheckState(parameter.required ? Qt::Checked : Qt::Unchecked);
    tableValue->setItem(at, required, requiredItem);
    auto* keyringItem = new QTableWidgetItem;
    keyringItem->setCheckState(parameter.keyring ? Qt::Checked : Qt::Unchecked);
    tableValue->setItem(at, keyring, keyringItem);
    tableValue->setItem(at, values, textItem(valuesText(parameter)));
    // Comes last, as it needs the kind box and the default and keyring items of this row.
    lockSecretDefault(at);
    showing = wasShowing;
}

void ParameterListEditor::moveRow(int from, int to) {
    // Read before the row is removed, as the table holds the only copy.
    const ScriptParameter moving = parameterAt(from);
    showing = true;
    tableValue->removeRow(from);
    showing = false;
    // The target index is right in both directions because the row is already gone: moving row 1
    // to 2 first lets the old row 2 slip up to 1, and the insertion at 2 lands below it.
    insertRow(to, moving);
    tableValue->setCurrentCell(to, name);
    edited();
}

ScriptParameter ParameterListEditor::parameterAt(int row) const {
    ScriptParameter parameter;
    const auto text = [&](int column) {
        const QTableWidgetItem* item = tableValue->item(row, column);
        return item ? item->text().trimmed() : QString();
    };
    parameter.name = text(name);
    parameter.label = text(label);
    if (const auto* kinds = qobject_cast<QComboBox*>(tableValue->cellWidget(row, kind))) {
        // A box with no selection reports -1, which is taken as the first kind.
        parameter.kind = static_cast<ScriptParameter::Kind>(qMax(0, kinds->currentIndex()));
    }
    // The kind must be read before this, since isSecret() depends on it. The default is taken
    // untrimmed, unlike the other texts, so spaces at its ends count.
    if (!parameter.isSecret()) {
        const QTableWidgetItem* item = tableValue->item(row, defaultValue);
        parameter.defaultValue = item ? item->text() : QString();
    }
    const QTableWidgetItem* requiredItem = tableValue->item(row, required);
    parameter.required = requiredItem && requiredItem->checkState() == Qt::Checked;
    const QTableWidgetItem* keyringItem = tableValue->item(row, keyring);
    // A tick left from when the row was a secret is ignored for other kinds, but it stays in the
    // cell and counts again if the kind is switched back.
    parameter.keyring =
        parameter.isSecret() && keyringItem && keyringItem->checkState() == Qt::Checked;
    // For other kinds, text in the values cell is left out of the result.
    if (parameter.kind == ScriptParameter::Kind::choice) {
        readValues(text(values), parameter);
    }
    return parameter;
}

std::vector<ScriptParameter> ParameterListEditor::parameters() const {
    std::vector<ScriptParameter> list;
    list.reserve(size_t(tableValue->rowCount()));
    for (int row = 0; row < tableValue->rowCount(); ++row) {
        list.push_back(parameterAt(row));
    }
    return list;
}

void ParameterListEditor::display(const ScriptOptions& options) {
    // Covers the checkboxes as well, whose toggled signals would otherwise report loading the
    // options as a change by the user.
    showing = true;
    tableValue->setRowCount(0);
    for (size_t i = 0; i < options.parameters.size(); ++i) {
        insertRow(int(i), options.parameters[i]);
    }
    asArguments->setChecked(options.parametersAsArguments);
    argumentsFirst->setChecked(options.argumentsFirst);
    fitTable();
    message->hide();
    showing = false;
    updateButtons();
}

// Returns false and leaves the options untouched when the declarations have errors, so a
// half-finished table does not replace a valid list.
bool ParameterListEditor::applyTo(ScriptOptions& options) const {
    std::vector<ScriptParameter> list = parameters();
    if (!ScriptParameter::declarationErrors(list).isEmpty()) {
        return false;
    }
    // What the table does not show (keys of a later version) stays with the same name.
    for (ScriptParameter& parameter : list) {
        for (const ScriptParameter& before : options.parameters) {
            if (before.name == parameter.name) {
                parameter.unknown = before.unknown;
            }
        }
    }
    // Must follow the loop above, which still reads the old list.
    options.parameters = std::move(list);
    options.parametersAsArguments = asArguments->isChecked();
    options.argumentsFirst = argumentsFirst->isChecked();
    return true;
}

void ParameterListEditor::edited() {
    // Locking the rows below changes items, and each change signals back into this method; the
    // flag ends that recursion.
    if (showing) {
        return;
    }
    showing = true;
    // The signals connected here do not pass on which row changed, so all rows are brought up to
    // date.
    for (int row = 0; row < tableValue->rowCount(); ++row) {
        lockSecretDefault(row);
    }
    showing = false;
    fitTable();
    const QStringList errors = ScriptParameter::declarationErrors(parameters());
    message->setText(errors.join(QLatin1Char('\n')) +
                     (errors.isEmpty() ? QString() : tr("\nNot saved until mended.")));
    message->setVisible(!errors.isEmpty());
    updateButtons();
    // Listeners hear only of a list that passes the check, the same one applyTo makes.
    if (errors.isEmpty()) {
        emit changed();
    }
}

// Columns as wide as their texts (a new row's too), and rows shown whole, from three to eight.
void ParameterListEditor::fitTable() {
    constexpr int fewest = 3;
    constexpr int most = 8;
    tableValue->resizeColumnsToContents();
    // With rows 30 pixels high, one row still gets 90 pixels, five get 150, and twelve get 240 and
    // scroll. The scroll bar's height is always added, so a bar that appears does not cover the
    // last row.
    const int rows = std::clamp(tableValue->rowCount(), fewest, most);
    const int rowHeight = tableValue->verticalHeader()->defaultSectionSize();
    const int scrollBar = tableValue->horizontalScrollBar()->sizeHint().height();
    tableValue->setFixedHeight(tableValue->horizontalHeader()->sizeHint().height() +
                               rowHeight * rows + 2 * tableValue->frameWidth() + scrollBar);
}

// A secret has no default: it is never stored.
void ParameterListEditor::lockSecretDefault(int row) {
    const auto* kinds = qobject_cast<QComboBox*>(tableValue->cellWidget(row, kind));
    QTableWidgetItem* item = tableValue->item(row, defaultValue);
    // Does nothing for a row whose cells are not all in place.
    if (!kinds || !item) {
        return;
    }
    const bool secret = kinds->currentIndex() == static_cast<int>(ScriptParameter::Kind::secret);
    // Only a secret can be remembered in the keyring.
    if (QTableWidgetItem* keyringItem = tableValue->item(row, keyring)) {
        keyringItem->setFlags(secret ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled |
                                           Qt::ItemIsSelectable
                                     : Qt::ItemIsSelectable);
        keyringItem->setToolTip(
            secret ? tr("Remember in the keyring: the value is kept by your desktop's keyring "
                        "(the Secret Service) and the next start takes it from there.")
                   : tr("Only a secret can be remembered in the keyring."));
    }
    if (secret) {
        // Erases the default for good: switching the kind back makes the cell editable again but
        // leaves it empty.
        item->setText(QString());
        item->setToolTip(tr("A secret has no default: its value is never stored."));
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    } else {
        item->setToolTip(QString());
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

void ParameterListEditor::updateButtons() {
    // Is -1 without a current row, which turns off all three buttons. With three rows and the last
    // one current, 2 + 1 is not below 3, so Move Down is off.
    const int current = tableValue->currentRow();
    removeRow->setEnabled(current >= 0);
    up->setEnabled(current > 0);
    down->setEnabled(current >= 0 && current + 1 < tableValue->rowCount());
}
