/*
 * Turns a list of script parameters into a form and hands back what was entered. The constructor
 * makes one Row per parameter through makeField, which passes secrets on to makeSecretField, and
 * then starts loadChoices for choices filled by a command. Answers arrive later: a command's
 * callback lowers the pending count that keeps Run disabled, while setWaitingForKeyring and
 * applyKeyring bring the keyring's state into the secret rows. valueOf is the one place that reads
 * a value out of whichever widget a row has. accept closes the dialog once nothing is pending and
 * no required row is empty.
 */
#include "ParameterDialog.h"

#include "ChoiceCommand.h"
#include "ErrorLine.h"
#include "GuideKey.h"
#include "GuideNoticeLine.h"
#include "KeyIcon.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

ParameterDialog::ParameterDialog(const QString& scriptName, std::vector<ScriptParameter> parameters,
                                 const QMap<QString, QString>& lastValues,
                                 const RunContext& context, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(scriptName);
    setObjectName(QStringLiteral("parameterDialog"));
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows.reserve(parameters.size());
    for (ScriptParameter& parameter : parameters) {
        Row row;
        // The list was passed by value, so the parameter can be moved out of it; from here on only
        // the row's own copy may be read.
        row.parameter = std::move(parameter);
        // A secret is never remembered; anything else starts from its last value.
        const QString value =
            row.parameter.isSecret()
                ? QString()
                : lastValues.value(row.parameter.name, row.parameter.defaultValue);
        row.message = ErrorLine::create(this);
        // Also sets row.field, which the caption needs as its buddy below. The returned widget can
        // be a holder around that field, so the form gets `field` while focus and shortcuts go to
        // row.field.
        QWidget* field = makeField(row, value);
        QString label = row.parameter.shownLabel();
        if (row.parameter.required) {
            label += QStringLiteral(" *");
        }
        auto* caption = new QLabel(label + QLatin1Char(':'), this);
        caption->setBuddy(row.field);
        form->addRow(caption, field);
        form->addRow(QString(), row.message);
        // Set by makeSecretField alone, so this is true just for secrets.
        if (row.keyringNote) {
            form->addRow(QString(), row.keyringNote);
            form->addRow(QString(), row.remember);
        }
        // The local row ends here and its contents move into the vector. The widget pointers stay
        // valid, but a reference to the local row kept by a connection would dangle, which is why
        // the handlers capture names or widgets.
        rows.push_back(std::move(row));
    }
    buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* run = buttons->addButton(tr("Run"), QDialogButtonBox::AcceptRole);
    run->setObjectName(QStringLiteral("runButton"));
    run->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &ParameterDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ParameterDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* guideNotice = new GuideNoticeLine(this);
    layout->addWidget(guideNotice);
    new GuideKey(this, [guideNotice](const QString& text) {
        guideNotice->tell(text);
        guideNotice->growWindowToFit();
    });
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Wider with a secret, for "Forget saved secret" beside its field.
    const bool anySecret = std::any_of(rows.begin(), rows.end(),
                                       [](const Row& row) { return row.parameter.isSecret(); });
    // With an average character of 7 pixels a form with a secret is at least 560 wide; with 5
    // pixels the product is 400 and the floor of 480 applies.
    setMinimumWidth(anySecret ? qMax(480, fontMetrics().averageCharWidth() * 80) : 380);

    // Runs after the rows and the buttons exist: loadChoices disables Run at once, and its
    // callback finds its row by index, so the order and number of rows must not change afterwards.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].parameter.choicesFromCommand()) {
            loadChoices(i, context);
        }
    }
    if (!rows.empty() && rows.front().field) {
        rows.front().field->setFocus(Qt::OtherFocusReason);
    }
}

// Creates the input widget for the row's kind, stores it both in its typed pointer (lines, choice
// or line) and in row.field, and returns what the form should show. Exactly one typed pointer is
// set, and valueOf depends on that to know how to read the row.
QWidget* ParameterDialog::makeField(Row& row, const QString& value) {
    const QString objectName = QStringLiteral("parameter_") + row.parameter.name;
    switch (row.parameter.kind) {
    case ScriptParameter::Kind::multiLineText: {
        row.lines = new QPlainTextEdit(this);
        row.lines->setPlainText(value);
        // Tab moves on to the next field instead of being typed into the text.
        row.lines->setTabChangesFocus(true);
        // Four lines of text plus 12 pixels: a line spacing of 17 gives a height of 80.
        row.lines->setFixedHeight(row.lines->fontMetrics().lineSpacing() * 4 + 12);
        // Lets eventFilter see Ctrl+Enter before the editor handles the key.
        row.lines->installEventFilter(this);
        row.field = row.lines;
        break;
    }
    case ScriptParameter::Kind::choice: {
        row.choice = new QComboBox(this);
        if (row.parameter.choicesFromCommand()) {
            // Only a placeholder. The box stays disabled until values come, and valueOf reads a
            // disabled box as empty, so this text cannot end up as the parameter's value.
            row.choice->addItem(tr("Loading…"));
            row.choice->setEnabled(false);
            row.wanted = value;
        } else {
            row.choice->addItems(row.parameter.choices);
            // A last value that is no longer offered falls back to the first choice: with "dev"
            // and "prod", "prod" selects index 1, while "test" is not found (-1) and selects 0.
            const int index = row.choice->findText(value);
            row.choice->setCurrentIndex(index >= 0 ? index : 0);
        }
        row.field = row.choice;
        break;
    }
    case ScriptParameter::Kind::secret:
    case ScriptParameter::Kind::text:
    case ScriptParameter::Kind::file:
    case ScriptParameter::Kind::folder:
        row.line = new QLineEdit(this);
        row.line->setText(value);
        if (row.parameter.isSecret()) {
            row.line->setEchoMode(QLineEdit::Password);
            // Neither the clipboard nor an input method keeps what is typed.
            row.line->setAttribute(Qt::WA_InputMethodEnabled, false);
        }
        row.field = row.line;
        break;
    }
    row.field->setObjectName(objectName);
    row.field->setAccessibleName(row.parameter.shownLabel());
    // Has to come after the switch, since makeSecretField uses row.line and row.field.
    if (row.parameter.isSecret()) {
        return makeSecretField(row);
    }
    const bool isPath = row.parameter.kind == ScriptParameter::Kind::file ||
                        row.parameter.kind == ScriptParameter::Kind::folder;
    if (!isPath) {
        return row.field;
    }
    auto* holder = new QWidget(this);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(row.field, 1);
    auto* choose = new QPushButton(tr("Choose…"), holder);
    // Keeps this button from becoming the dialog's default when it gets the focus, so that Run
    // stays the default.
    choose->setAutoDefault(false);
    line->addWidget(choose);
    // The handler outlives the row reference, so it captures the line edit itself.
    QLineEdit* edit = row.line;
    const bool folder = row.parameter.kind == ScriptParameter::Kind::folder;
    const QString title = row.parameter.shownLabel();
    connect(choose, &QPushButton::clicked, this, [this, edit, folder, title] {
        const QString start = edit->text().isEmpty() ? QDir::homePath() : edit->text();
        const QString chosen = folder ? QFileDialog::getExistingDirectory(this, title, start)
                                      : QFileDialog::getOpenFileName(this, title, start);
        // A cancelled file dialog returns an empty string; the path already in the field is then
        // kept.
        if (!chosen.isEmpty()) {
            edit->setText(chosen);
        }
    });
    return holder;
}

// Adds the keyring's widgets to a secret's row: a note and a checkbox, which the constructor
// places on lines of their own, and an icon and a button that stay hidden until applyKeyring finds
// a value.
QWidget* ParameterDialog::makeSecretField(Row& row) {
    const QString name = row.parameter.name;
    row.keyringNote = new QLabel(this);
    row.keyringNote->setObjectName(QStringLiteral("keyringNote_") + name);
    row.keyringNote->setWordWrap(true);
    row.keyringNote->hide();
    row.remember = new QCheckBox(tr("Remember in the keyring"), this);
    row.remember->setObjectName(QStringLiteral("remember_") + name);
    row.remember->setChecked(row.parameter.keyring);
    row.remember->setToolTip(tr("Kept by your desktop's keyring (the Secret Service), never in a "
                                "file of Tarnwick's: the next start takes it from there."));
    row.keyIcon = row.line->addAction(KeyIcon::create(palette()), QLineEdit::TrailingPosition);
    row.keyIcon->setToolTip(tr("From the keyring"));
    row.keyIcon->setVisible(false);
    auto* holder = new QWidget(this);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(row.field, 1);
    row.forget = new QPushButton(tr("Forget saved secret"), holder);
    row.forget->setObjectName(QStringLiteral("forget_") + name);
    row.forget->setAutoDefault(false);
    row.forget->hide();
    line->addWidget(row.forget);
    // Captures the name, not the row, because the row is still the constructor's local and moves
    // into the vector later. The field is cleaned up first, then the signal asks for the stored
    // value to be removed.
    connect(row.forget, &QPushButton::clicked, this, [this, name] {
        for (Row& each : rows) {
            if (each.parameter.name == name) {
                forgetKeyringValue(each);
            }
        }
        emit forgetRequested(name);
    });
    // Typing over a value from the keyring makes it the user's own again.
    QLineEdit* edit = row.line;
    // textEdited reports typing but not setText, so filling the field in applyKeyring does not
    // undo its own mark.
    connect(edit, &QLineEdit::textEdited, this, [this, name] {
        for (Row& each : rows) {
            if (each.parameter.name == name && each.keyringFilled) {
                each.keyringFilled = false;
                each.keyIcon->setVisible(false);
            }
        }
    });
    return holder;
}

void ParameterDialog::showKeyringNote(Row& row, const QString& text) {
    row.keyringNote->setText(text);
    row.keyringNote->setVisible(!text.isEmpty());
    // A line that wraps after the form was laid out still shows whole.
    // (the form layout gives a wrapped label the height of one line at the width it had).
    if (isVisible() && layout()) {
        // adjustSize may make the window narrower; this width is the lower limit it is brought
        // back to, so a new note can widen the dialog but not shrink it.
        const int wide = width();
        for (int pass = 0; pass < 2; ++pass) { // the second at the width the first settled on
            layout()->activate();
            for (Row& each : rows) {
                if (each.keyringNote && !each.keyringNote->isHidden()) {
                    each.keyringNote->setMinimumHeight(
                        each.keyringNote->heightForWidth(each.keyringNote->width()));
                }
            }
            adjustSize();
            resize(qMax(wide, width()), height());
        }
    }
}

void ParameterDialog::forgetKeyringValue(Row& row) {
    // Clears the field only while it still holds the keyring's value; something the user typed
    // stays.
    if (row.keyringFilled) {
        row.line->clear();
    }
    row.keyringFilled = false;
    row.fromKeyring.clear();
    row.keyIcon->setVisible(false);
    row.forget->hide();
    showKeyringNote(row, tr("Forgotten: the keyring no longer holds it."));
}

void ParameterDialog::setWaitingForKeyring() {
    for (Row& row : rows) {
        // Rows that are not secrets have no note label, so this relies on inKeyring() being true
        // for secrets alone.
        if (row.parameter.inKeyring()) {
            showKeyringNote(row, tr("Waiting for the keyring…"));
        }
    }
}

void ParameterDialog::applyKeyring(const KeyringLookup::Result& result) {
    for (Row& row : rows) {
        if (!row.parameter.inKeyring()) {
            continue;
        }
        const auto found = result.values.find(row.parameter.name);
        // Nothing found: the note gives the reason, and the field stays as it is for typing.
        if (found == result.values.end()) {
            showKeyringNote(row, SecretStore::explain(result.notFound.value(row.parameter.name)));
            continue;
        }
        // Shown even when the typed text wins below, since there is a saved value to forget either
        // way.
        row.forget->show();
        // Secrets start empty, so text here was put in before the answer came and must not be
        // overwritten.
        if (!row.line->text().isEmpty()) {
            showKeyringNote(row, tr("The keyring holds a saved value; what you typed is used."));
            continue;
        }
        row.line->setText(*found);
        row.fromKeyring = *found;
        row.keyringFilled = true;
        row.keyIcon->setVisible(true);
        showKeyringNote(row, tr("From the keyring."));
    }
}

// Gives the first row with that name, or nullptr for an unknown one, which the callers below check
// before using it.
const ParameterDialog::Row* ParameterDialog::rowNamed(const QString& name) const {
    for (const Row& row : rows) {
        if (row.parameter.name == name) {
            return &row;
        }
    }
    return nullptr;
}

bool ParameterDialog::remembersInKeyring(const QString& name) const {
    const Row* row = rowNamed(name);
    return row && row->remember && row->remember->isChecked();
}

// Both tests matter: after typing, keyringFilled is off, so retyping the same characters counts as
// the user's own value, and the comparison catches a text changed by other means.
bool ParameterDialog::valueFromKeyring(const QString& name) const {
    const Row* row = rowNamed(name);
    return row && row->keyringFilled && row->line->text() == row->fromKeyring;
}

QLabel* ParameterDialog::keyringNote(const QString& name) const {
    const Row* row = rowNamed(name);
    return row ? row->keyringNote : nullptr;
}

QCheckBox* ParameterDialog::rememberBox(const QString& name) const {
    const Row* row = rowNamed(name);
    return row ? row->remember : nullptr;
}

QPushButton* ParameterDialog::forgetButton(const QString& name) const {
    const Row* row = rowNamed(name);
    return row ? row->forget : nullptr;
}

// Counts the command as pending and blocks Run until its callback has come. With two commands,
// pending goes to 2, and the first answer lowers it to 1 without enabling Run.
void ParameterDialog::loadChoices(size_t index, const RunContext& context) {
    ++pending;
    runButton()->setEnabled(false);
    ChoiceCommand::start(rows[index].parameter.choiceCommand, context, this,
                         [this, index](const ChoiceCommand::Result& result) {
                             Row& row = rows[index];
                             --pending;
                             row.choice->clear();
                             // A failed row keeps its box disabled and is remembered as failed, so
                             // that accept leaves the error text below in place.
                             row.failed = !result.error.isEmpty();
                             if (row.failed) {
                                 row.choice->addItem(tr("No values"));
                                 ErrorLine::tell(
                                     row.message,
                                     tr("The values could not be read: %1").arg(result.error));
                             } else {
                                 row.choice->addItems(result.values);
                                 const int found = row.choice->findText(row.wanted);
                                 row.choice->setCurrentIndex(found >= 0 ? found : 0);
                                 row.choice->setEnabled(true);
                             }
                             if (pending == 0) {
                                 runButton()->setEnabled(true);
                             }
                             emit choicesLoaded();
                         });
}

// Reads the row's value from the one widget it has. A choice that is still loading or has failed
// gives an empty string rather than its placeholder text, so values() still has an entry for it.
QString ParameterDialog::valueOf(const Row& row) const {
    if (row.lines) {
        return row.lines->toPlainText();
    }
    if (row.choice) {
        return row.failed || !row.choice->isEnabled() ? QString() : row.choice->currentText();
    }
    return row.line ? row.line->text() : QString();
}

QMap<QString, QString> ParameterDialog::values() const {
    QMap<QString, QString> map;
    for (const Row& row : rows) {
        map.insert(row.parameter.name, valueOf(row));
    }
    return map;
}

QMap<QString, QString> ParameterDialog::rememberedValues() const {
    QMap<QString, QString> map;
    for (const Row& row : rows) {
        if (!row.parameter.isSecret()) {
            map.insert(row.parameter.name, valueOf(row));
        }
    }
    return map;
}

QWidget* ParameterDialog::field(const QString& name) const {
    for (const Row& row : rows) {
        if (row.parameter.name == name) {
            return row.field;
        }
    }
    return nullptr;
}

QLabel* ParameterDialog::message(const QString& name) const {
    for (const Row& row : rows) {
        if (row.parameter.name == name) {
            return row.message;
        }
    }
    return nullptr;
}

QPushButton* ParameterDialog::runButton() const {
    return buttons->findChild<QPushButton*>(QStringLiteral("runButton"));
}

void ParameterDialog::accept() {
    // Ctrl+Enter calls this directly and so passes by the disabled Run button; this check holds it
    // back while choices are loading.
    if (pending > 0) {
        return;
    }
    QWidget* firstBad = nullptr;
    for (Row& row : rows) {
        // Checks all rows before returning, so every missing value gets its message at once. An
        // optional choice whose command failed does not stop the run; a required one does.
        if (row.parameter.required && valueOf(row).isEmpty()) {
            // The row already says why its values could not be read, which tells more than "needs
            // a value".
            if (!row.failed) {
                ErrorLine::tell(row.message,
                                tr("%1 needs a value.").arg(row.parameter.shownLabel()));
            }
            // Keeps the first bad row, so the focus goes to the topmost one.
            firstBad = firstBad ? firstBad : row.field;
        } else if (!row.failed) {
            row.message->hide();
        }
    }
    if (firstBad) {
        firstBad->setFocus(Qt::OtherFocusReason);
        return;
    }
    QDialog::accept();
}

bool ParameterDialog::eventFilter(QObject* watched, QEvent* event) {
    // In a multi-line field Enter starts a new line; Ctrl+Enter runs.
    if (event->type() == QEvent::KeyPress && qobject_cast<QPlainTextEdit*>(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            accept();
            // Swallows the key, so the editor does not also insert a line break.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
