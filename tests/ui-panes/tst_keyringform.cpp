// Secrets remembered in the keyring as a start meets them (with the keyring's fake): found, no
// form at all; missing, locked, no keyring or an error, the form asks and says why; a slow
// keyring, the form opens waiting and is filled when it answers; the key icon, "Forget saved
// secret", "Remember in the keyring" and the run options' Keyring column.
#include "FakeSecretStore.h"
#include "ParameterDialog.h"
#include "ParameterListEditor.h"
#include "ParameterMemory.h"
#include "ParameterPrompt.h"
#include "RunningScript.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"
#include "TestEnvironment.h"
#include "WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// Each parameter is printed from its environment variable on a line of its own, so a test can read
// from the log what the run really received.
const QString printsValues = QStringLiteral("#!/bin/sh\n"
                                            "echo \"who=$TARNWICK_PARAM_who\"\n"
                                            "echo \"key=$TARNWICK_PARAM_key\"\n");

// The "=" is part of the match, so a key that is merely the beginning of a longer one does not
// match. For "key" and the line "key=kr-value-1", the text from position 4 on is returned:
// "kr-value-1".
QString valueOf(const RunningScriptPtr& running, const QString& key) {
    for (const QString& line : running->logs.value().split('\n')) {
        if (line.startsWith(key + "=")) {
            return line.mid(key.size() + 1);
        }
    }
    // Kept apart from an empty value: a line "who=" gives an empty string, no such line gives this
    // marker.
    return QStringLiteral("<missing>");
}

// Keys go to whatever has the focus, as with a real keyboard, so the caller sets the focus first.
// A failed QVERIFY marks the test as failed but leaves just this helper; the caller goes on.
void type(const QString& text) {
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClicks(focused, text);
}

void press(Qt::Key key) {
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, key);
}

// Any visible action on the line edit counts as the key icon. A field that is not a line edit has
// none.
bool keyIconShown(QWidget* field) {
    const auto* line = qobject_cast<QLineEdit*>(field);
    if (!line) {
        return false;
    }
    const QList<QAction*> actions = line->actions();
    return std::any_of(actions.begin(), actions.end(),
                       [](const QAction* action) { return action->isVisible(); });
}

} // namespace

// Each test builds its own Fixture, so options, remembered values, keyring items and results start
// afresh every time. A start is asynchronous: the tests wait for a form or for a result in place
// of reading a return value.
class TestKeyringForm : public QObject {
    Q_OBJECT

    struct Fixture {
        // Declared first because the two stores below take their paths from it. Members are
        // destroyed in reverse order, so it also outlives them.
        TestEnvironment environment;
        ScriptOptionsStore store{environment.path("ScriptOptions.json")};
        ParameterMemory memory{environment.path("ParameterValues.json")};
        FakeSecretStore keyring;
        ScriptExecutorManager executor;
        ScriptPtr script = Script::create("Deploy", printsValues, false);
        // Filled by the callback given in start(). Empty means that no start has reported an
        // outcome yet, which is how the tests see that nothing ran.
        std::vector<ExecutionResult> results;

        // `whoDefault` empty: "who" is required without a default, so the form is needed.
        explicit Fixture(const QString& whoDefault = "world") {
            executor.setOptionsStore(&store);
            ParameterPrompt::setMemory(&memory);
            ParameterPrompt::setSecretStore(&keyring);
            script->setKeepLog(true);
            ScriptOptions options;
            options.id = script->id();
            ScriptParameter who;
            who.name = "who";
            who.defaultValue = whoDefault;
            who.required = true;
            ScriptParameter key;
            key.name = "key";
            key.label = "API key";
            key.kind = ScriptParameter::Kind::secret;
            key.required = true;
            key.keyring = true;
            // The order matters: "who" is index 0 and "key" is index 1, both in parameters[1] and
            // in the rows of the editor's table below.
            options.parameters = {who, key};
            store.setOptions(options);
        }
        // ParameterPrompt holds these pointers outside the fixture. This body runs before the
        // members are destroyed, so the pointers are cleared while the objects still exist.
        ~Fixture() {
            ParameterPrompt::setMemory(nullptr);
            ParameterPrompt::setSecretStore(nullptr);
        }

        // Nothing may be returned at once, even when the secret is already saved; the outcome
        // arrives later in results. The callback captures this, so the fixture has to outlive the
        // start.
        void start() {
            QVERIFY(!ParameterPrompt::start(
                executor, StartRequest{script, RunOrigin::hotkey, {}, {}, {}},
                [this](const ExecutionResult& result) { results.push_back(result); }));
        }
        // Waits for the form to be the active window as well as open, because type() and press()
        // depend on the focus. On a timeout the last form seen is returned, or null if there was
        // none.
        ParameterDialog* form() {
            ParameterDialog* dialog = nullptr;
            waitUntil([&] {
                dialog = ParameterPrompt::openForm(script->id());
                return dialog && dialog->isActiveWindow();
            });
            return dialog;
        }
        // Gives the ended run of the latest result, or null when no result came in time, the start
        // failed or the script did not end. It looks at the last entry, so a second start in one
        // fixture needs results cleared first.
        RunningScriptPtr ran() {
            if (!waitUntil([&] { return !results.empty(); }) || !results.back().ok()) {
                return nullptr;
            }
            const RunningScriptPtr running = results.back().runningScript();
            return waitUntil([&] { return running->hasEnded(); }) ? running : nullptr;
        }
    };

private slots:
    void aSecretFoundNeedsNoForm() {
        Fixture f;
        // Items are keyed by script id and parameter name. With "who" defaulting to "world", both
        // required values are then known without asking.
        f.keyring.items.insert({f.script->id(), "key"}, "kr-value-1");
        f.start();
        const RunningScriptPtr running = f.ran();
        QVERIFY(running);
        QCOMPARE(valueOf(running, "key"), QStringLiteral("kr-value-1"));
        QCOMPARE(valueOf(running, "who"), QStringLiteral("world"));
        QVERIFY(!ParameterPrompt::openForm(f.script->id()));
        QCOMPARE(f.keyring.lookups, 1);
    }

    void whatTheKeyringCannotGiveIsAsked_data() {
        QTest::addColumn<int>("forced"); // -1: none (the item is missing)
        QTest::addColumn<QString>("note");
        QTest::newRow("missing") << -1
                                 << "Not in the keyring yet: saved there when you run the script "
                                    "from this form.";
        QTest::newRow("locked (the unlock was cancelled)")
            << int(SecretStore::Status::locked)
            << "The keyring stayed locked, so the saved value could not be read.";
        QTest::newRow("no keyring on the bus")
            << int(SecretStore::Status::unavailable)
            << "No keyring answers on this desktop (no Secret Service), so it is asked each time.";
        QTest::newRow("an error") << int(SecretStore::Status::failed)
                                  << "The keyring could not be read: it said no";
    }
    void whatTheKeyringCannotGiveIsAsked() {
        QFETCH(int, forced);
        QFETCH(QString, note);
        Fixture f;
        // For -1 the fake is left as it is, and having no items it answers that the secret is
        // missing. Other rows carry a Status through the int column and back.
        if (forced >= 0) {
            f.keyring.forced = static_cast<SecretStore::Status>(forced);
        }
        f.start();
        ParameterDialog* dialog = f.form();
        QVERIFY(dialog);
        QVERIFY(waitUntil([&] { return dialog->keyringNote("key")->isVisible(); }));
        QCOMPARE(dialog->keyringNote("key")->text(), note);
        // There is no saved value to mark or to forget, yet remembering stays ticked because the
        // parameter's keyring option is on.
        QVERIFY(!keyIconShown(dialog->field("key")));
        QVERIFY(dialog->forgetButton("key")->isHidden());
        QVERIFY(dialog->rememberBox("key")->isChecked());
        dialog->field("key")->setFocus();
        type("typed-secret-2");
        press(Qt::Key_Return);
        const RunningScriptPtr running = f.ran();
        QVERIFY(running);
        QCOMPARE(valueOf(running, "key"), QStringLiteral("typed-secret-2"));
        if (forced >= 0) {
            return;
        }
        // Saved: the next start needs no form.
        QVERIFY(waitUntil([&] { return f.keyring.items.contains({f.script->id(), "key"}); }));
        QCOMPARE(f.keyring.items.value({f.script->id(), "key"}), QStringLiteral("typed-secret-2"));
        // The first form has to be gone before the second start, or the last check could find that
        // one still open.
        QVERIFY(waitUntil([&] { return !ParameterPrompt::openForm(f.script->id()); }));
        // Without this, ran() would return the first run at once.
        f.results.clear();
        f.start();
        const RunningScriptPtr second = f.ran();
        QVERIFY(second);
        QCOMPARE(valueOf(second, "key"), QStringLiteral("typed-secret-2"));
        QVERIFY(!ParameterPrompt::openForm(f.script->id()));
    }

    void aSlowKeyringOpensTheFormWaiting() {
        Fixture f;
        f.keyring.items.insert({f.script->id(), "key"}, "kr-slow-3");
        // Long enough for the form to open and be checked before the answer comes.
        f.keyring.delayMs = 2000;
        f.start();
        ParameterDialog* dialog = f.form();
        QVERIFY(dialog);
        QCOMPARE(dialog->keyringNote("key")->text(), QStringLiteral("Waiting for the keyring…"));
        QVERIFY(dialog->keyringNote("key")->isVisible());
        QVERIFY(dialog->field("key")->isEnabled());
        QVERIFY(f.results.empty());
        // When it answers, the form is filled and stays for Enter.
        QVERIFY(waitUntil([&] { return dialog->keyringNote("key")->text() == "From the keyring."; },
                          10000));
        QCOMPARE(qobject_cast<QLineEdit*>(dialog->field("key"))->text(),
                 QStringLiteral("kr-slow-3"));
        QVERIFY(keyIconShown(dialog->field("key")));
        QVERIFY(!dialog->forgetButton("key")->isHidden());
        // Filling the field must not start the script by itself.
        QVERIFY(f.results.empty());
        // Nothing is typed, so the value the run prints can only be the one the keyring filled in.
        dialog->field("who")->setFocus();
        press(Qt::Key_Return);
        const RunningScriptPtr running = f.ran();
        QVERIFY(running);
        QCOMPARE(valueOf(running, "key"), QStringLiteral("kr-slow-3"));
    }

    void aFormCancelledWhileWaitingStartsNothing() {
        Fixture f;
        f.keyring.items.insert({f.script->id(), "key"}, "kr-late-4");
        // The lookup begins before the form appears, so its answer falls within the 2000 ms wait
        // after Escape. It must neither start the script nor open the form again.
        f.keyring.delayMs = 1500;
        f.start();
        ParameterDialog* dialog = f.form();
        QVERIFY(dialog);
        press(Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !ParameterPrompt::openForm(f.script->id()); }));
        QTest::qWait(2000); // the keyring answers meanwhile
        QVERIFY(f.results.empty());
        QVERIFY(!ParameterPrompt::openForm(f.script->id()));
    }

    void forgetSavedSecret() {
        // With a default for "who", the saved secret would let the script start without a form,
        // and there would be no button to press.
        Fixture f("");
        f.keyring.items.insert({f.script->id(), "key"}, "kr-old-5");
        f.start();
        ParameterDialog* dialog = f.form();
        QVERIFY(dialog);
        QVERIFY(waitUntil([&] { return keyIconShown(dialog->field("key")); }));
        auto* key = qobject_cast<QLineEdit*>(dialog->field("key"));
        QCOMPARE(key->text(), QStringLiteral("kr-old-5"));
        QCOMPARE(dialog->forgetButton("key")->text(), QStringLiteral("Forget saved secret"));
        QTest::mouseClick(dialog->forgetButton("key"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !f.keyring.items.contains({f.script->id(), "key"}); }));
        // The fake notes each removal as script id, slash, parameter name; the exact list shows
        // that one item was forgotten, once.
        QCOMPARE(f.keyring.forgotten, QStringList{f.script->id() + "/key"});
        QVERIFY(key->text().isEmpty());
        QVERIFY(!keyIconShown(key));
        QVERIFY(dialog->forgetButton("key")->isHidden());
        // A new value typed is saved in its place.
        dialog->field("who")->setFocus();
        // "who" is required and has no default here, so the form needs a value for it too.
        type("ann");
        key->setFocus();
        type("kr-new-6");
        press(Qt::Key_Return);
        QVERIFY(f.ran());
        // The save may finish after the run has ended, so it is waited for.
        QVERIFY(waitUntil([&] {
            return f.keyring.items.value({f.script->id(), "key"}) == QStringLiteral("kr-new-6");
        }));
    }

    void rememberTurnedOffChangesTheOptionAndSavesNothing() {
        Fixture f;
        f.start();
        ParameterDialog* dialog = f.form();
        QVERIFY(dialog);
        QCheckBox* remember = dialog->rememberBox("key");
        // Aims at the box near the left edge. The middle of a check box wider than its text can
        // lie outside the part that reacts to clicks.
        QTest::mouseClick(remember, Qt::LeftButton, {}, QPoint(8, remember->height() / 2));
        QVERIFY(!dialog->rememberBox("key")->isChecked());
        dialog->field("key")->setFocus();
        type("not-kept-7");
        press(Qt::Key_Return);
        QVERIFY(f.ran());
        // Unticking changes the stored option, so it holds for later starts and not just for this
        // run.
        QVERIFY(!f.store.options(f.script->id()).parameters[1].keyring);
        // Gives an unwanted save time to show up before its absence is checked.
        QTest::qWait(100);
        QVERIFY(f.keyring.items.isEmpty());
        // Without the option the keyring is not even asked.
        const int lookups = f.keyring.lookups;
        f.start();
        // The typed secret was not kept and "key" is still required, so the form opens again.
        QVERIFY(f.form());
        QCOMPARE(f.keyring.lookups, lookups);
        QVERIFY(f.form()->keyringNote("key")->isHidden());
    }

    void theRunOptionsKeyringColumn() {
        Fixture f;
        ParameterListEditor editor;
        editor.display(f.store.options(f.script->id()));
        QTableWidget* table = editor.table();
        QTableWidgetItem* whoCell = table->item(0, ParameterListEditor::keyring);
        QTableWidgetItem* keyCell = table->item(1, ParameterListEditor::keyring);
        QCOMPARE(keyCell->checkState(), Qt::Checked);
        QVERIFY(keyCell->flags() & Qt::ItemIsUserCheckable);
        // Only a secret can be remembered.
        QVERIFY(!(whoCell->flags() & Qt::ItemIsUserCheckable));
        QVERIFY(!(whoCell->flags() & Qt::ItemIsEnabled));
        keyCell->setCheckState(Qt::Unchecked);
        // The stored options still have the keyring on, so finding it off below shows that
        // applyTo() carried the table's state over. The same object is then reused to check the
        // way back.
        ScriptOptions options = f.store.options(f.script->id());
        QVERIFY(editor.applyTo(options));
        QVERIFY(!options.parameters[1].keyring);
        keyCell->setCheckState(Qt::Checked);
        QVERIFY(editor.applyTo(options));
        QVERIFY(options.parameters[1].keyring);
        // Made a text, it is no longer remembered.
        qobject_cast<QComboBox*>(table->cellWidget(1, ParameterListEditor::kind))
            ->setCurrentIndex(int(ScriptParameter::Kind::text));
        QVERIFY(editor.applyTo(options));
        QVERIFY(!options.parameters[1].keyring);
        // Changing the kind also updates the existing cell, which can no longer be ticked.
        QVERIFY(!(keyCell->flags() & Qt::ItemIsUserCheckable));
    }
};

// Creates the QApplication that the forms and key events need, then runs each private slot, once
// per row where a matching _data slot exists.
QTEST_MAIN(TestKeyringForm)
#include "tst_keyringform.moc"
