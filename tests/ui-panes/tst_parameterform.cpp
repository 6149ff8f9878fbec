// The parameter form as users meet it: shown before a start, driven with key presses, its last
// values remembered (never a secret's), and the parameter rows of the run options section.
#include "EditScriptViewController.h"
#include "LayoutCheck.h"
#include "ParameterDialog.h"
#include "ParameterListEditor.h"
#include "ParameterMemory.h"
#include "ParameterPrompt.h"
#include "RunOptionsSection.h"
#include "RunningScript.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"
#include "TestEnvironment.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// Prints each value as a key=value line for valueOf to find. "first" comes from the first argument
// and the others from the environment, so both ways of passing values can be checked in one run.
const QString printsValues = QStringLiteral("#!/bin/sh\n"
                                            "echo \"first=$1\"\n"
                                            "echo \"who=$TARNWICK_PARAM_who\"\n"
                                            "echo \"mode=$TARNWICK_PARAM_mode\"\n"
                                            "echo \"notes=$TARNWICK_PARAM_notes\"\n"
                                            "echo \"key=$TARNWICK_PARAM_key\"\n");

// Sets only what the tests have in common; label, required, choices and choice command keep the
// defaults of ScriptParameter until a test fills them in.
ScriptParameter declared(const QString& name, ScriptParameter::Kind kind,
                         const QString& defaultValue = {}) {
    ScriptParameter parameter;
    parameter.name = name;
    parameter.kind = kind;
    parameter.defaultValue = defaultValue;
    return parameter;
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the first line that begins with the key and stops at its end, so a value of several lines
// comes back as its first line only.
QString valueOf(const RunningScriptPtr& running, const QString& key) {
    for (const QString& line : running->logs.value().split('\n')) {
        if (line.startsWith(key + "=")) {
            return line.mid(key.size() + 1);
        }
    }
    // Differs from the empty text that a line such as "key=" gives, so a value not printed at all
    // can be told from an empty one.
    return QStringLiteral("<missing>");
}

// Types into whatever has the keyboard focus, as a user does.
void type(const QString& text) {
    // Null while no window of the application is active, which is why Fixture::open waits for the
    // form to become active. A failed check returns from this helper alone; the test that called
    // it goes on with the failure recorded.
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClicks(focused, text);
}

// Sends the key to the focused widget and not to a named field, so a wrong tab order shows up as
// text in the wrong place.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, key, modifiers);
}

} // namespace

class TestParameterForm : public QObject {
    Q_OBJECT

    struct Fixture {
        // The order of these members matters. The environment comes first because the next two
        // take their paths from it, and the executor comes after the store it points to, so it is
        // destroyed before the store.
        TestEnvironment environment;
        ScriptOptionsStore store{environment.path("ScriptOptions.json")};
        ParameterMemory memory{environment.path("ParameterValues.json")};
        ScriptExecutorManager executor;
        ScriptPtr script = Script::create("Deploy", printsValues, false);

        Fixture() {
            executor.setOptionsStore(&store);
            // The memory is set for ParameterPrompt as a whole, not for one form, so the
            // destructor has to take it back before this object goes.
            ParameterPrompt::setMemory(&memory);
            script->setKeepLog(true);
            ScriptOptions options;
            // Options are looked up by the script's id; under another id the script would count as
            // one without parameters.
            options.id = script->id();
            ScriptParameter who = declared("who", ScriptParameter::Kind::text, "world");
            who.label = "Who";
            // Required but with a default, so the form can be sent unchanged and complains only
            // when the field has been emptied.
            who.required = true;
            ScriptParameter mode = declared("mode", ScriptParameter::Kind::choice, "dev");
            mode.choices = {"dev", "prod"};
            options.parameters = {who, mode,
                                  declared("notes", ScriptParameter::Kind::multiLineText),
                                  declared("key", ScriptParameter::Kind::secret)};
            // Passes the values as arguments besides the environment. "who" is declared first, so
            // it becomes $1 and the script prints it as "first".
            options.parametersAsArguments = true;
            options.argumentsFirst = true;
            store.setOptions(options);
        }
        // Without this the next fixture, or a start after this one, would meet a pointer to a
        // destroyed memory.
        ~Fixture() { ParameterPrompt::setMemory(nullptr); }

        // Starts as the window's ▶ does; answers the form.
        ParameterDialog* open(std::vector<ExecutionResult>* results) {
            // True means that the start was dealt with at once; false means that a form now waits
            // for an answer.
            const bool now = ParameterPrompt::start(
                executor, StartRequest{script, RunOrigin::window, {}, {}, {}},
                [results](const ExecutionResult& result) { results->push_back(result); });
            if (now) {
                return nullptr;
            }
            ParameterDialog* dialog = ParameterPrompt::openForm(script->id());
            // Being open is not enough: key presses go to the focus widget, and there is one only
            // in an active window.
            if (!dialog || !waitUntil([&] { return dialog->isActiveWindow(); })) {
                return nullptr;
            }
            return dialog;
        }
    };

private slots:
    // Goes through the whole form with the keyboard, checks what the script received, then opens
    // the form again to see what was remembered and searches the stored files for the secret.
    void keysFillTheFormAndEnterRuns() {
        Fixture f;
        std::vector<ExecutionResult> results;
        ParameterDialog* dialog = f.open(&results);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Deploy"));
        // The first field has the focus and its default.
        auto* who = qobject_cast<QLineEdit*>(dialog->field("who"));
        QCOMPARE(QApplication::focusWidget(), who);
        QCOMPARE(who->text(), QStringLiteral("world"));
        // Selects the default, so that the typed name replaces "world" and is not added to it.
        press(Qt::Key_A, Qt::ControlModifier);
        type("ann");
        press(Qt::Key_Tab);
        press(Qt::Key_Down); // the choice: dev -> prod
        press(Qt::Key_Tab);
        type("line one");
        press(Qt::Key_Return); // a new line in the multi-line field, not a start
        type("line two");
        // The Return pressed in the multi-line field must not have started the script.
        QVERIFY(results.empty());
        press(Qt::Key_Tab);
        // Shows that Tab leaves the multi-line field, where a plain text editor would by default
        // insert a tab character.
        QCOMPARE(QApplication::focusWidget(), dialog->field("key"));
        type("s3cr3t-typed");
        // In a single-line field Return starts the script. The result is there when the key press
        // returns, so it is checked without waiting.
        press(Qt::Key_Return);
        QCOMPARE(results.size(), size_t(1));
        QVERIFY(results.front().ok());
        const RunningScriptPtr running = results.front().runningScript();
        QVERIFY(waitUntil([&] { return running->hasEnded(); }));
        QCOMPARE(valueOf(running, "who"), QStringLiteral("ann"));
        // The same value by the other way, as the first argument.
        QCOMPARE(valueOf(running, "first"), QStringLiteral("ann"));
        QCOMPARE(valueOf(running, "mode"), QStringLiteral("prod"));
        // Searched for in the whole log because valueOf would stop after "line one".
        QVERIFY(running->logs.value().contains("notes=line one\nline two\n"));
        QCOMPARE(valueOf(running, "key"), QStringLiteral("s3cr3t-typed"));
        // The form may go away only on a later turn of the event loop. Waiting for that makes sure
        // the next open gives a new form and not this one.
        QVERIFY(waitUntil([&] { return !ParameterPrompt::openForm(f.script->id()); }));

        // The next form starts from these values, but a secret starts empty.
        f.memory.flush();
        ParameterDialog* again = f.open(&results);
        QVERIFY(again);
        QCOMPARE(qobject_cast<QLineEdit*>(again->field("who"))->text(), QStringLiteral("ann"));
        // "dev" is the declared default, so "prod" can only come from the run before.
        QCOMPARE(qobject_cast<QComboBox*>(again->field("mode"))->currentText(),
                 QStringLiteral("prod"));
        // Empty and shown as dots: the secret is neither remembered nor readable while it is
        // typed.
        QVERIFY(qobject_cast<QLineEdit*>(again->field("key"))->text().isEmpty());
        QCOMPARE(qobject_cast<QLineEdit*>(again->field("key"))->echoMode(), QLineEdit::Password);
        press(Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !ParameterPrompt::openForm(f.script->id()); }));
        QCOMPARE(results.size(), size_t(1)); // Escape started nothing

        // The secret is in none of the stored files.
        const QByteArray remembered = fileText(f.memory.filePath());
        // Proves first that the values were written to this file; only then does it mean something
        // that the secret is not found.
        QVERIFY2(remembered.contains("\"who\": \"ann\""), remembered.constData());
        // Goes through the whole environment folder, hidden files and subfolders included, so a
        // copy in an unexpected place would be found too.
        QDirIterator files(f.environment.path(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        int looked = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.endsWith(".log")) {
                continue; // the run's own output, which printed it on purpose
            }
            ++looked;
            QVERIFY2(!fileText(path).contains("s3cr3t-typed"), qPrintable(path));
        }
        // Guards against a walk that found nothing and so passed; the options file and the values
        // file alone make two.
        QVERIFY(looked >= 2);
    }

    void aRequiredFieldLeftEmptyKeepsTheForm() {
        Fixture f;
        std::vector<ExecutionResult> results;
        ParameterDialog* dialog = f.open(&results);
        QVERIFY(dialog);
        press(Qt::Key_A, Qt::ControlModifier);
        // Empties the field by keyboard, which leaves a required parameter without a value
        // although it has a default.
        press(Qt::Key_Delete);
        press(Qt::Key_Return);
        // Return on an incomplete form neither closes it nor calls back with a result.
        QVERIFY(dialog->isVisible());
        QVERIFY(results.empty());
        QVERIFY(!dialog->message("who")->isHidden());
        // Uses the label "Who", not the parameter's name "who".
        QCOMPARE(dialog->message("who")->text(), QStringLiteral("Who needs a value."));
        // Typed without moving the focus first, so the refused start must have left the focus in
        // the field that needs a value.
        type("bob");
        press(Qt::Key_Return);
        QCOMPARE(results.size(), size_t(1));
        QVERIFY(results.front().ok());
    }

    // One form for each script: a second start while it is open, here from another origin, is
    // answered with false and adds no form.
    void aSecondStartRaisesTheOpenForm() {
        Fixture f;
        std::vector<ExecutionResult> results;
        ParameterDialog* dialog = f.open(&results);
        QVERIFY(dialog);
        QVERIFY(!ParameterPrompt::start(f.executor,
                                        StartRequest{f.script, RunOrigin::hotkey, {}, {}, {}},
                                        [&](const ExecutionResult& r) { results.push_back(r); }));
        // The same pointer as before, so the form was kept and not replaced by a new one.
        QCOMPARE(ParameterPrompt::openForm(f.script->id()), dialog);
        dialog->reject();
        // Rejecting the form gives a result to neither of the two callers.
        QVERIFY(results.empty());
    }

    void aScriptWithoutParametersStartsAtOnce() {
        Fixture f;
        const ScriptPtr plain = Script::create("Plain", "#!/bin/sh\necho plain\n", false);
        std::vector<ExecutionResult> results;
        // This script has no entry in the options store, so there is nothing to ask: the call
        // returns true and the callback has run by then.
        QVERIFY(ParameterPrompt::start(f.executor, StartRequest{plain, RunOrigin::menu, {}, {}, {}},
                                       [&](const ExecutionResult& r) { results.push_back(r); }));
        QCOMPARE(results.size(), size_t(1));
        QVERIFY(results.front().ok());
        QVERIFY(!ParameterPrompt::openForm(plain->id()));
    }

    // An empty message marks the rows in which the command succeeds. The others expect the single
    // entry "No values" and a text that tells why.
    void choiceValuesFromACommand_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("message");
        // The doubled backslash leaves \n for the shell's printf, which turns it into the line
        // break that separates the values.
        QTest::newRow("lines") << "printf 'red\\ngreen\\n'" << QStringList{"red", "green"}
                               << QString();
        // Both the exit status and what the command wrote to its error stream belong in the
        // message.
        QTest::newRow("fails") << "echo broken >&2; exit 2" << QStringList{"No values"}
                               << "The values could not be read: The command ended with status "
                                  "2. broken";
        // A command that succeeds but prints nothing counts as a failure too, since there is
        // nothing to choose from.
        QTest::newRow("nothing") << "true" << QStringList{"No values"}
                                 << "The values could not be read: The command printed no values.";
        // A message of several lines arrives after the form is shown: the form grows for it.
        const QString longer = "fatal: cannot change to '/srv/checkouts/deploy': No such file or "
                               "directory, so no branch can be listed for this repository";
        QTest::newRow("long, late")
            << "sleep 0.3; echo \"" + longer + "\" >&2; exit 128" << QStringList{"No values"}
            << "The values could not be read: The command ended with "
               "status 128. " +
                   longer;
    }
    void choiceValuesFromACommand() {
        QFETCH(QString, command);
        QFETCH(QStringList, values);
        QFETCH(QString, message);
        TestEnvironment environment;
        ScriptParameter colour = declared("colour", ScriptParameter::Kind::choice);
        colour.choiceCommand = command;
        RunContext context;
        // Built directly and not through ParameterPrompt, so neither a store nor a remembered
        // value plays a part.
        ParameterDialog dialog("Paint", {colour}, {}, context);
        dialog.show();
        // The command runs in the background while the form is already shown; starting now would
        // send a choice that has no value yet.
        QVERIFY(!dialog.runButton()->isEnabled()); // until the values are in
        QVERIFY(waitUntil([&] { return dialog.pendingCommands() == 0; }));
        auto* box = qobject_cast<QComboBox*>(dialog.field("colour"));
        QStringList shown;
        for (int i = 0; i < box->count(); ++i) {
            shown << box->itemText(i);
        }
        QCOMPARE(shown, values);
        QCOMPARE(dialog.message("colour")->isHidden(), message.isEmpty());
        QCOMPARE(dialog.message("colour")->text(), message);
        // Enabled again after a failed command too: the parameter is not required, so the form can
        // still be sent.
        QVERIFY(dialog.runButton()->isEnabled());
        // "No values" is only text in the box. The form has to report an empty value for it and
        // not pass those words on to the script.
        QCOMPARE(dialog.values().value("colour"), message.isEmpty() ? values.first() : QString());
        // Laid out again with the message: nothing clipped, nothing overlapping.
        QLabel* line = dialog.message("colour");
        // The layout adapts over later turns of the event loop, so the check is repeated until it
        // finds no problem.
        QTRY_VERIFY2(LayoutCheck::problems(&dialog).isEmpty(),
                     qPrintable(LayoutCheck::problems(&dialog).join('\n')));
        if (!message.isEmpty()) {
            // A wrapped label needs more height the narrower it is. Less than heightForWidth at
            // its present width would cut off the last lines of the long message.
            QTRY_VERIFY2(line->height() >= line->heightForWidth(line->width()),
                         qPrintable(QString("%1 < %2")
                                        .arg(line->height())
                                        .arg(line->heightForWidth(line->width()))));
            QVERIFY(dialog.geometry().contains(dialog.mapToGlobal(line->geometry().bottomLeft())) ||
                    line->geometry().bottom() <= dialog.rect().bottom());
        }
    }

    void editorRowsReachTheStore() {
        TestEnvironment environment;
        ScriptOptionsStore store(environment.path("ScriptOptions.json"));
        ScriptExecutorManager executor;
        executor.setOptionsStore(&store);
        auto script = Script::create("Edit", "#!/bin/sh\n", false);
        EditScriptViewController pane(script);
        pane.setScriptExecutor(&executor);
        RunOptionsSection* section = pane.runOptionsSection();
        // The parameter editor is asked for only after this click has opened the section.
        QTest::mouseClick(section->header(), Qt::LeftButton);
        ParameterListEditor* editor = section->parameterEditor();
        QVERIFY(editor);
        // The new rows are in the store right after the clicks, with nothing typed yet, so a fresh
        // row has to be valid as it comes.
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
        QCOMPARE(store.options(script->id()).parameters.size(), size_t(2));
        section->timeLimitField()->setValue(300);
        // The header sums up the options: the field takes seconds, so 300 appears as 5 min.
        QCOMPARE(section->header()->text(),
                 QStringLiteral("Run options (2 parameters, time limit 5 min)"));
        QTableWidget* table = editor->table();
        // Setting the text of a cell counts as an edit and is stored at once; there is no separate
        // step for saving.
        table->item(0, ParameterListEditor::name)->setText("first");
        table->item(1, ParameterListEditor::name)->setText("second");
        // Moving the second up stores the new order.
        table->setCurrentCell(1, 0);
        QTest::mouseClick(editor->upButton(), Qt::LeftButton);
        QCOMPARE(store.options(script->id()).parameters.front().name, QStringLiteral("second"));
        QTest::mouseClick(editor->argumentsFirstBox(), Qt::LeftButton);
        QVERIFY(store.options(script->id()).argumentsFirst);
        // After the move row 0 is "second", so removing it leaves "first" as the only parameter.
        table->setCurrentCell(0, 0);
        QTest::mouseClick(editor->removeButton(), Qt::LeftButton);
        QCOMPARE(store.options(script->id()).parameters.size(), size_t(1));
        QCOMPARE(store.options(script->id()).parameters.front().name, QStringLiteral("first"));
        // A secret's default cell is emptied and cannot be edited: nothing of it is stored.
        table->item(0, ParameterListEditor::defaultValue)->setText("typed");
        // A stored default is needed beforehand, or finding it empty after the change of kind
        // would show nothing.
        QCOMPARE(store.options(script->id()).parameters.front().defaultValue,
                 QStringLiteral("typed"));
        // The enum value is used as the index in the box, so the entries have to stand in the same
        // order as the enum.
        qobject_cast<QComboBox*>(table->cellWidget(0, ParameterListEditor::kind))
            ->setCurrentIndex(int(ScriptParameter::Kind::secret));
        QCOMPARE(store.options(script->id()).parameters.front().kind,
                 ScriptParameter::Kind::secret);
        QVERIFY(store.options(script->id()).parameters.front().defaultValue.isEmpty());
        QVERIFY(table->item(0, ParameterListEditor::defaultValue)->text().isEmpty());
        QVERIFY(!(table->item(0, ParameterListEditor::defaultValue)->flags() & Qt::ItemIsEditable));
    }

    // The kind is kept as a plain int because it is used as the index in the kind box. Messages
    // count parameters from one, so the edited row 1 is "Parameter 2".
    void badRowsAreToldAndNotStored_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank in name") << "my value" << 0 << ""
                                       << "Parameter 2: \u201Cmy value\u201D is not a name";
        QTest::newRow("leading digit") << "2nd" << 0 << ""
                                       << "Parameter 2: \u201C2nd\u201D is not a name";
        // "keep" is the name of the first row, so the name is fine by itself and wrong only beside
        // the other one.
        QTest::newRow("duplicate") << "keep" << 0 << ""
                                   << "Parameter 2: \u201Ckeep\u201D is declared twice.";
        QTest::newRow("empty choice list") << "pick" << int(ScriptParameter::Kind::choice) << ""
                                           << "Parameter 2: a choice needs values";
        // "$ " introduces a command in the values cell; with nothing after it there is no command
        // to ask, and the message is the same as for an empty list.
        QTest::newRow("empty command") << "pick" << int(ScriptParameter::Kind::choice) << "$ "
                                       << "Parameter 2: a choice needs values";
    }
    void badRowsAreToldAndNotStored() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, values);
        QFETCH(QString, message);
        TestEnvironment environment;
        ScriptOptionsStore store(environment.path("ScriptOptions.json"));
        ScriptOptions options;
        auto script = Script::create("Edit", "#!/bin/sh\n", false);
        options.id = script->id();
        // Two valid parameters are stored first, so there is a good state that the bad edit must
        // leave alone.
        options.parameters = {declared("keep", ScriptParameter::Kind::text),
                              declared("other", ScriptParameter::Kind::text)};
        store.setOptions(options);
        RunOptionsSection section(script->id());
        section.setStore(&store);
        // The store is set before the section is opened, and the rows edited below come from it.
        section.setOpen(true);
        ParameterListEditor* editor = section.parameterEditor();
        QTableWidget* table = editor->table();
        // Kind and values are set before the name. A row that is bad only by its name stays valid
        // up to the last edit, and a choice without values is bad from here on, so in neither case
        // is the new name stored.
        qobject_cast<QComboBox*>(table->cellWidget(1, ParameterListEditor::kind))
            ->setCurrentIndex(kind);
        table->item(1, ParameterListEditor::values)->setText(values);
        table->item(1, ParameterListEditor::name)->setText(name);
        QVERIFY(!editor->messageLabel()->isHidden());
        // Only the start is compared, as the message goes on after it; the end is checked on its
        // own below.
        QVERIFY2(editor->messageLabel()->text().startsWith(message),
                 qPrintable(editor->messageLabel()->text()));
        QVERIFY(editor->messageLabel()->text().endsWith("Not saved until mended."));
        // The store keeps the last good name while the table shows the bad one.
        QCOMPARE(store.options(script->id()).parameters.back().name, QStringLiteral("other"));
        // Mended: told no more, and stored.
        table->item(1, ParameterListEditor::values)->setText("a|b");
        table->item(1, ParameterListEditor::name)->setText("mended");
        QVERIFY(editor->messageLabel()->isHidden());
        // The mended row is stored by the edit itself, with no further action by the user.
        QCOMPARE(store.options(script->id()).parameters.back().name, QStringLiteral("mended"));
    }
};

// The tests need real widgets, focus and an active window, so main has to create a full
// QApplication.
QTEST_MAIN(TestParameterForm)
#include "tst_parameterform.moc"
