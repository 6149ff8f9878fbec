/*
 * Drives the script editor pane as a user would and checks that the controls, the script record,
 * the library file and the hot key bindings agree. Process-wide hooks for hot keys, the keyboard
 * layout and alerts are replaced by fakes once for the whole run, while every test gets a new
 * scripts manager and starts without a library file. A test usually builds its pane through
 * `makePane`, changes a control or the record, and reads the result from the other side. Saves are
 * gathered and written later, so tests either poll the file or flush the manager before reading
 * it. Bindings live in shared objects that the per-test setup does not clear.
 */
#include "AppHotKeyManager.h"
#include "Bookmark.h"
#include "CapturingLogger.h"
#include "EditScriptViewController.h"
#include "FakeFileManager.h"
#include "FakeHotKeyBackend.h"
#include "FakeKeymapBackend.h"
#include "FileIO.h"
#include "HVCodeEditorSyntaxtHighlighter.h"
#include "HVCodeEditorTextView.h"
#include "HVHotKeyField.h"
#include "HotKeyManager.h"
#include "KeyboardLayout.h"
#include "PaneAlert.h"
#include "PaneNoticeBar.h"
#include "ScriptExecutorManager.h"
#include "ScriptsManager.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"
#include "VirtualKeyCodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

constexpr quint64 shift = HVHotKeyField::shiftFlag;
constexpr quint64 command = HVHotKeyField::commandFlag;

// The records of the library file as written, or nothing when there is no file.
std::optional<QList<ScriptPtr>> savedLibrary(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // With exceptions turned off, malformed text gives a discarded value, which is not an array. A
    // half-readable file thus ends as nothing, the same as a missing one, and polling callers can
    // try again.
    const auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!json.is_array()) {
        return std::nullopt;
    }
    QList<ScriptPtr> records;
    for (const auto& object : json) {
        // Entries that do not decode are left out, so the list can be shorter than the array in
        // the file.
        if (auto record = Script::decode(object)) {
            records << record;
        }
    }
    return records;
}

// Falls back to a marker for a missing, unreadable or empty library, so a test can poll the name
// before the first save has happened.
QString savedName(const QString& path) {
    const auto records = savedLibrary(path);
    return records && !records->isEmpty() ? records->first()->name() : QStringLiteral("<none>");
}

// Sends a press and a release that carry a native key code, which the plain QTest key functions
// have no argument for. The virtual code is translated to the X11 key code, or to 0 when there is
// no match. `sendEvent` delivers at once, so the effect can be checked on return.
void pressKey(QWidget* target, Qt::Key key, const QString& text, std::uint16_t virtualCode,
              Qt::KeyboardModifiers modifiers = {}) {
    const quint32 native = VirtualKeyCodes::x11KeyCode(virtualCode).value_or(0);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, native, 0, 0, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, native, 0, 0, text);
    QApplication::sendEvent(target, &release);
}

} // namespace

class TestEditScriptPane : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void controlsShowTheRecord();
    void languagesAreSortedAndRestricted();
    void restrictingSwitchesAnUnofferedLanguageToBash();
    void emptyLanguageGetsBash();
    void choosingALanguage();
    void nameIsSavedWithinASecondTheEditorOnFocusLoss();
    void recordFollowsTheControlsBothWays();
    void goingAwaySaves();
    void builtInRecordsAreLocked();
    void removingTheLink();
    void removingAnUnresolvableLinkAsksNothing();
    void showingTheLinkedFile();
    void hotKeyRecordingRebindsTheScript();
    void refusedHotKeyIsNotShownAsBound();
    void hotKeyOfAnotherScriptIsRefusedByItsName();
    void cancelledRecordingRestoresTheBinding();
    void startingTheScript();

private:
    // Adds the script to the test's manager and returns a pane for it that is sized but not yet
    // shown.
    std::unique_ptr<EditScriptViewController> makePane(const ScriptPtr& script);

    std::unique_ptr<TestEnvironment> environment;
    std::shared_ptr<FakeHotKeyBackend> hotKeys;
    std::unique_ptr<ScriptsManager> manager;
    // The alerts asked for during the current test, in order; nothing is shown on the screen.
    QList<PaneAlert> alerts;
    // The index of the button that the responder presses: with the buttons "Cancel" and "OK", 0
    // cancels and 1 agrees. Set it before the action that asks.
    int alertAnswer = 0;
};

// The fakes go in before any pane or binding is made, so no test reaches the real keyboard or
// grabs a real key.
void TestEditScriptPane::initTestCase() {
    environment = std::make_unique<TestEnvironment>();
    auto keymap = std::make_shared<FakeKeymapBackend>();
    keymap->layout = fakeUSLayout();
    KeyboardLayout::setSharedBackend(keymap);
    hotKeys = std::make_shared<FakeHotKeyBackend>();
    HotKeyManager::setBackend(hotKeys);
    PaneAlert::setResponder([this](const PaneAlert& alert) {
        alerts << alert;
        return alertAnswer;
    });
}

void TestEditScriptPane::cleanupTestCase() {
    // The responder captured this object, so it is taken out before the object goes away. The
    // shared backends are dropped for the same reason: they should not outlast the test.
    PaneAlert::setResponder({});
    HotKeyManager::setBackend(nullptr);
    KeyboardLayout::setSharedBackend(nullptr);
    environment.reset();
}

void TestEditScriptPane::init() {
    UserDefaults::standard().registerDefaults(
        {{"UseSyntaxtHighlighting", true}, {"RestrictSyntaxHighlight", false}});
    // Removes a value that an earlier test set, so the registered default of false applies again.
    UserDefaults::standard().removeValue("RestrictSyntaxHighlight");
    UserDefaults::standard().setValue("SyntaxtHighlightThemeName", "github");
    manager = std::make_unique<ScriptsManager>();
    alerts.clear();
    alertAnswer = 0;
    // Lets a test read a missing file as proof that nothing has been saved yet.
    QFile::remove(environment->libraryFile());
    hotKeys->taken.clear();
}

void TestEditScriptPane::cleanup() {
    // The panes are locals of the test functions and are already gone here, so none is left with a
    // pointer to the manager.
    manager.reset();
}

std::unique_ptr<EditScriptViewController> TestEditScriptPane::makePane(const ScriptPtr& script) {
    // The record joins the library before the pane is built, so the pane finds it and its category
    // there.
    manager->scripts.modify([&](ScriptList& list) { list.append(script); });
    auto pane = std::make_unique<EditScriptViewController>(script);
    pane->setScriptsManager(manager.get());
    pane->resize(800, 600);
    return pane;
}

void TestEditScriptPane::controlsShowTheRecord() {
    auto other = Script::create("other", "", false);
    other->setCategory("Zeta");
    manager->scripts.set({other});
    auto script = Script::create("Backup", "#!/bin/sh\necho backup\n", false);
    script->setKeepLog(true);
    script->setCategory("Alpha");
    auto pane = makePane(script);
    QCOMPARE(pane->nameTextField()->text(), QStringLiteral("Backup"));
    QVERIFY(pane->keepLogButton()->isChecked());
    QCOMPARE(pane->codeEditor()->toPlainText(), script->content());
    QCOMPARE(pane->languagesPopUpButton()->currentText(), QStringLiteral("Bash"));
    QCOMPARE(pane->categoryComboBox()->currentText(), QStringLiteral("Alpha"));
    QStringList items;
    for (int i = 0; i < pane->categoryComboBox()->count(); ++i) {
        items << pane->categoryComboBox()->itemText(i);
    }
    // The library holds Zeta before Alpha, so this order shows that the categories are sorted and
    // not listed as found.
    QCOMPARE(items, (QStringList{"Alpha", "Zeta"}));
    // The pane is never shown in this test, so `isVisible` would be false for every control.
    // `isHidden` tells whether the control itself was hidden.
    QVERIFY(pane->startButton()->isHidden());
    QVERIFY(pane->linkedToStackView()->isHidden());
    QCOMPARE(pane->hotkeyView()->textField()->text(), QStringLiteral("HotKey"));
    // The editor: highlighting from the preferences, the record's language.
    QVERIFY(pane->codeEditor()->isSyntaxHighlightEnabled());
    QCOMPARE(pane->codeEditor()->language(), QStringLiteral("bash"));
    QCOMPARE(pane->codeEditor()->themeName(), QStringLiteral("github"));
    // Changes of the preferences reach a pane that is already open, and by the time the setter
    // returns.
    UserDefaults::standard().setValue("UseSyntaxtHighlighting", false);
    QVERIFY(!pane->codeEditor()->isSyntaxHighlightEnabled());
    UserDefaults::standard().setValue("SyntaxtHighlightThemeName", "monokai");
    QCOMPARE(pane->codeEditor()->themeName(), QStringLiteral("monokai"));
    // Without a value of its own the key falls back to the registered default, which is true.
    UserDefaults::standard().removeValue("UseSyntaxtHighlighting");
    QVERIFY(pane->codeEditor()->isSyntaxHighlightEnabled());
}

void TestEditScriptPane::languagesAreSortedAndRestricted() {
    auto pane = makePane(Script::create("s", "", false));
    QList<LanguageObject> languages = pane->languages();
    QCOMPARE(languages.size(), 37);
    for (int i = 1; i < languages.size(); ++i) {
        // Neighbours are compared in lower case, so names that differ in case sort together. Equal
        // names would pass as well.
        QVERIFY2(languages[i - 1].name.toLower() <= languages[i].name.toLower(),
                 qPrintable(languages[i].name));
    }
    QCOMPARE(languages.first().name, QStringLiteral("AppleScript"));
    QCOMPARE(languages[1].name, QStringLiteral("Bash"));
    QComboBox* popUp = pane->languagesPopUpButton();
    QCOMPARE(popUp->count(), 37);
    for (int i = 0; i < popUp->count(); ++i) {
        QCOMPARE(popUp->itemText(i), languages[i].name);
    }
    UserDefaults::standard().setValue("RestrictSyntaxHighlight", true);
    languages = pane->languages();
    QCOMPARE(languages.size(), 19);
    QSet<QString> identifiers;
    for (const auto& language : languages) {
        identifiers << language.identifier;
    }
    const QStringList& restricted = EditScriptViewController::restrictedLanguages();
    // Compared as sets, because the pane sorts by name and the list of identifiers need not have
    // that order.
    QCOMPARE(identifiers, QSet<QString>(restricted.begin(), restricted.end()));
    QCOMPARE(popUp->count(), 19);
    QCOMPARE(popUp->currentText(), QStringLiteral("Bash"));
    UserDefaults::standard().setValue("RestrictSyntaxHighlight", false);
    QCOMPARE(pane->languages().size(), 37);
}

void TestEditScriptPane::restrictingSwitchesAnUnofferedLanguageToBash() {
    auto script = Script::create("k", "fun main() = println(\"hi\")\n", false);
    script->setLanguage("kotlin");
    auto pane = makePane(script);
    QCOMPARE(pane->languagesPopUpButton()->currentText(), QStringLiteral("Kotlin"));
    QCOMPARE(script->language(), QStringLiteral("kotlin"));
    QCOMPARE(pane->codeEditor()->language(), QStringLiteral("kotlin"));
    // Kotlin is not among the restricted languages. The record itself is switched, not just the
    // pop-up, and the editor and its highlighter have to follow.
    UserDefaults::standard().setValue("RestrictSyntaxHighlight", true);
    QCOMPARE(script->language(), QStringLiteral("bash"));
    QCOMPARE(pane->languagesPopUpButton()->currentText(), QStringLiteral("Bash"));
    QCOMPARE(pane->codeEditor()->language(), QStringLiteral("bash"));
    QCOMPARE(pane->codeEditor()->syntaxtHilighter()->language, QStringLiteral("bash"));
}

void TestEditScriptPane::emptyLanguageGetsBash() {
    auto script = Script::create("e", "", false);
    script->setLanguage("");
    auto pane = makePane(script);
    // Building the pane is enough to fill in the language; nothing has been clicked or shown.
    QCOMPARE(script->language(), QStringLiteral("bash"));
    QCOMPARE(pane->languagesPopUpButton()->currentText(), QStringLiteral("Bash"));
}

void TestEditScriptPane::choosingALanguage() {
    auto script = Script::create("p", "print('hi')\n", false);
    auto pane = makePane(script);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    QComboBox* popUp = pane->languagesPopUpButton();
    popUp->setFocus();
    // The keyboard way: typing a name's start picks it.
    QTest::keyClicks(popUp, "Pyt");
    QCOMPARE(popUp->currentText(), QStringLiteral("Python"));
    QCOMPARE(script->language(), QStringLiteral("python"));
    QCOMPARE(pane->codeEditor()->language(), QStringLiteral("python"));
    // Saved by the store within a second, like every change of the record.
    QCOMPARE(savedLibrary(environment->libraryFile()), std::nullopt);
    // The record has changed but the file does not exist yet. The save waits on a timer, and the
    // polling below lets the event loop run until it fires.
    QVERIFY(manager->isSaveScheduled());
    QTRY_VERIFY(savedLibrary(environment->libraryFile()).has_value());
    QCOMPARE(savedLibrary(environment->libraryFile())->first()->language(),
             QStringLiteral("python"));
}

void TestEditScriptPane::nameIsSavedWithinASecondTheEditorOnFocusLoss() {
    const QString file = environment->libraryFile();
    auto script = Script::create("Job", "echo one\n", false);
    auto pane = makePane(script);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    // Focus checks need an active window, and under a bare display nothing else may activate it.
    QApplication::setActiveWindow(pane.get());
    QLineEdit* name = pane->nameTextField();
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    // Moves the cursor to the end without selecting, so the typed text is added to "Job" and does
    // not replace it.
    name->end(false);
    QString expected = "Job";
    const auto writesBefore = manager->completedSaves();
    for (const QChar c : QStringLiteral(" two")) {
        QTest::keyClicks(name, QString(c));
        expected += c;
        // The record follows each key at once; only the writing is put off.
        QCOMPARE(script->name(), expected);
    }
    QTest::keyClick(name, Qt::Key_Backspace);
    // The keystrokes are gathered into one save, written without any further event.
    QVERIFY(manager->isSaveScheduled());
    QCOMPARE(manager->completedSaves(), writesBefore);
    // "Job two" less its last character. Seeing the final name together with a count that rises by
    // one proves that five keystrokes made a single save.
    QTRY_COMPARE(savedName(file), QStringLiteral("Job tw"));
    // The file is in place before the writer's completion reaches this thread.
    QTRY_COMPARE(manager->completedSaves(), writesBefore + 1);

    HVCodeEditorTextView* editor = pane->codeEditor();
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "echo two");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(script->content(), QStringLiteral("echo one\necho two\n"));
    // The record already has the new line while the file still has the old text from the save of
    // the name.
    QCOMPARE(savedLibrary(file)->first()->content(), QStringLiteral("echo one\n"));
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    // Saved at once: nothing is left waiting for the timer.
    QVERIFY(!manager->isSaveScheduled());
    // Waits for the write to finish, since a save that is no longer scheduled may still be on its
    // way to the disk.
    manager->flushSaves();
    QCOMPARE(savedLibrary(file)->first()->content(), QStringLiteral("echo one\necho two\n"));
}

void TestEditScriptPane::recordFollowsTheControlsBothWays() {
    auto script = Script::create("r", "echo a\n", false);
    auto pane = makePane(script);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    // Clicks near the left edge, on the box itself. The check box may be wider than its text, and
    // a click in the empty part would not toggle it.
    QTest::mouseClick(pane->keepLogButton(), Qt::LeftButton, {},
                      QPoint(5, pane->keepLogButton()->height() / 2));
    QVERIFY(script->keepLog());
    // From here the other direction: changes made to the record show up in the controls without an
    // echo back.
    script->setKeepLog(false);
    QVERIFY(!pane->keepLogButton()->isChecked());
    script->setName("renamed elsewhere");
    QCOMPARE(pane->nameTextField()->text(), QStringLiteral("renamed elsewhere"));
    script->setContent("echo b\n");
    QCOMPARE(pane->codeEditor()->toPlainText(), QStringLiteral("echo b\n"));
    QLineEdit* category = pane->categoryComboBox()->lineEdit();
    category->setFocus();
    QTRY_VERIFY(category->hasFocus());
    category->selectAll();
    QTest::keyClicks(category, "Tools");
    // The Return key commits the typed category to the record.
    QTest::keyClick(category, Qt::Key_Return);
    QCOMPARE(script->category(), QStringLiteral("Tools"));
    script->setCategory("Other");
    QCOMPARE(pane->categoryComboBox()->currentText(), QStringLiteral("Other"));
}

void TestEditScriptPane::goingAwaySaves() {
    const QString file = environment->libraryFile();
    auto script = Script::create("g", "echo\n", false);
    auto pane = makePane(script);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    script->setKeepLog(true);
    // The change has only been scheduled, so a file found later must come from hiding the pane.
    QCOMPARE(savedLibrary(file), std::nullopt);
    // Hiding and destroying the pane save at once: nothing is left waiting for the timer.
    pane->hide();
    QVERIFY(!manager->isSaveScheduled());
    manager->flushSaves();
    QVERIFY(savedLibrary(file)->first()->keepLog());
    script->setCategory("Later");
    // The destructor saves the pending category although the pane was already hidden.
    pane.reset();
    QVERIFY(!manager->isSaveScheduled());
    manager->flushSaves();
    QCOMPARE(savedLibrary(file)->first()->category(), QStringLiteral("Later"));
    // The record no longer follows the destroyed widgets.
    script->setName("after");
    QCOMPARE(script->name(), QStringLiteral("after"));
}

void TestEditScriptPane::builtInRecordsAreLocked() {
    // The last argument marks the record as built in.
    auto script = Script::create("Built in", "echo shipped\n", true);
    auto pane = makePane(script);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    QVERIFY(pane->codeEditor()->isReadOnly());
    QVERIFY(!pane->languagesPopUpButton()->isEnabled());
    QVERIFY(pane->categoryComboBox()->isHidden());
    QVERIFY(pane->categoryLabel()->isHidden());
    // The name and the log setting stay open to the user; the text, language and category do not.
    QVERIFY(pane->nameTextField()->isEnabled());
    QVERIFY(!pane->nameTextField()->isReadOnly());
    QVERIFY(pane->keepLogButton()->isEnabled());
    pane->codeEditor()->setFocus();
    QTest::keyClicks(pane->codeEditor(), "rm -rf");
    // The keys were sent to a focused editor, so the unchanged text shows that read-only holds for
    // typing too.
    QCOMPARE(script->content(), QStringLiteral("echo shipped\n"));
}

void TestEditScriptPane::removingTheLink() {
    const QString path = environment->path("linked.sh");
    QVERIFY(FileIO::writeFileAtomically(path, "echo linked\n") == std::nullopt);
    auto script = Script::create("l", "", false);
    // The bookmark is taken without a check, so the file has to be written first.
    script->setBookmark(*Bookmark::create(path));
    auto pane = makePane(script);
    QVERIFY(!pane->linkedToStackView()->isHidden());
    QCOMPARE(pane->linkedToLabel()->text(), path);
    QCOMPARE(pane->codeEditor()->toPlainText(), QStringLiteral("echo linked\n"));

    alertAnswer = 0; // "Cancel"
    // Runs to its end within the call, because the responder answers the question directly.
    pane->removeLinkToFile();
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts[0].style, PaneAlert::Style::informational);
    QCOMPARE(alerts[0].messageText, "Remove link to file " + path + " ?");
    QCOMPARE(alerts[0].informativeText,
             QStringLiteral("The script will be kept in Tarnwick but all new changes will not be "
                            "saved to the file."));
    QCOMPARE(alerts[0].buttons, (QStringList{"Cancel", "OK"}));
    QVERIFY(script->isLinked());
    QVERIFY(!pane->linkedToStackView()->isHidden());

    alertAnswer = 1; // "OK"
    // The second round goes through the button, which shows that it is connected to the same
    // action.
    pane->findChild<QPushButton*>("removeLinkButton")->click();
    QCOMPARE(alerts.size(), 2);
    QVERIFY(!script->isLinked());
    QVERIFY(pane->linkedToStackView()->isHidden());
    // The text that came from the file stays in the record after the link is gone.
    QCOMPARE(script->content(), QStringLiteral("echo linked\n"));
    manager->flushSaves();
    QVERIFY(!savedLibrary(environment->libraryFile())->first()->isLinked());
    // Later edits stay out of the file.
    script->setContent("echo changed\n");
    QFile linked(path);
    QVERIFY(linked.open(QIODevice::ReadOnly));
    QCOMPARE(linked.readAll(), QByteArray("echo linked\n"));
}

void TestEditScriptPane::removingAnUnresolvableLinkAsksNothing() {
    const QString path = environment->path("gone.sh");
    QVERIFY(FileIO::writeFileAtomically(path, "echo gone\n") == std::nullopt);
    auto script = Script::create("u", "", false);
    script->setBookmark(*Bookmark::create(path));
    auto pane = makePane(script);
    // Deleted after the pane was built, so the link could be resolved on opening but not when it
    // is removed.
    QVERIFY(QFile::remove(path));
    ScopedLogCapture capture(LogLevel::all);
    pane->removeLinkToFile();
    // There is no file left to name in a question, so the link goes without one and the failure is
    // only logged.
    QVERIFY(alerts.isEmpty());
    QVERIFY(!script->isLinked());
    QVERIFY(pane->linkedToStackView()->isHidden());
    manager->flushSaves();
    QVERIFY(savedLibrary(environment->libraryFile()).has_value());
    QVERIFY(capture->errors().join('\n').contains("resolveBookmarkAndUpdateIfNeeded()"));
}

void TestEditScriptPane::showingTheLinkedFile() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is nothing to register the fake on, so the test is skipped and
    // does not fail.
    if (!bus.isConnected()) {
        QSKIP("no session bus");
    }
    FakeFileManager fileManager;
    // Takes the well-known name of the desktop's file manager, so the pane's request arrives at
    // the fake.
    QVERIFY(bus.registerService("org.freedesktop.FileManager1"));
    QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &fileManager,
                               QDBusConnection::ExportScriptableSlots));
    const QString path = environment->path("shown file.sh");
    QVERIFY(FileIO::writeFileAtomically(path, "echo\n") == std::nullopt);
    auto script = Script::create("f", "", false);
    script->setBookmark(*Bookmark::create(path));
    auto pane = makePane(script);
    pane->findChild<QPushButton*>("showLinkedFileButton")->click();
    // The address is percent-encoded: the space in "shown file.sh" has to arrive as %20. The call
    // crosses the bus, hence the polling.
    QTRY_COMPARE(fileManager.shown,
                 QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
    bus.unregisterObject("/org/freedesktop/FileManager1");
    bus.unregisterService("org.freedesktop.FileManager1");
    QVERIFY(pane->findChild<PaneNoticeBar*>("linkedFileNoticeBar")->isHidden());

    // No file manager on the bus and no program to open the folder: said in the pane.
    const QByteArray path0 = qgetenv("PATH");
    // A failing check returns from the function early; the guard puts the old search path back in
    // that case too.
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path0); });
    // Points the search path at a folder that does not exist, so no program can be found as a
    // fallback.
    qputenv("PATH", environment->path("no programs").toUtf8());
    pane->findChild<QPushButton*>("showLinkedFileButton")->click();
    auto* notice = pane->findChild<PaneNoticeBar*>("linkedFileNoticeBar");
    // Allows 15 seconds, more than the usual 5, since both ways of showing the file have to fail
    // first.
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isHidden(), 15000);
    QVERIFY2(notice->message().contains(path), qPrintable(notice->message()));
    QVERIFY(notice->message().startsWith("No file manager"));
}

void TestEditScriptPane::hotKeyRecordingRebindsTheScript() {
    auto script = Script::create("h", "", false);
    AppHotKeyManager& bindings = AppHotKeyManager::shared();
    // Bound before the pane is made, so that the field starts out showing it.
    bindings.addHotKey(script->id(), "a", command);
    QVERIFY(bindings.hotKeyInfos(script->id()));
    auto pane = makePane(script);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    HVHotKeyField* field = pane->hotkeyView();
    QCOMPARE(field->textField()->text(), QStringLiteral("⌘ A"));
    QTest::mouseClick(field, Qt::LeftButton);
    // Starting to record removes the old binding at once.
    QVERIFY(!bindings.hotKeyInfos(script->id()));
    QVERIFY(!HotKeyManager::isRegistered(script->id()));
    QTest::keyPress(field, Qt::Key_Shift);
    QTest::keyPress(field, Qt::Key_Meta, Qt::ShiftModifier);
    // The modifiers are already down, so this key completes the combination. Shift gives "K" as
    // text, yet the binding stores the lower-case key and keeps Shift in the modifiers.
    pressKey(field, Qt::Key_K, "K", 40, Qt::ShiftModifier | Qt::MetaModifier);
    const auto infos = bindings.hotKeyInfos(script->id());
    QVERIFY(infos);
    QCOMPARE(infos->key, QStringLiteral("k"));
    QCOMPARE(infos->modifiers, shift | command);
    QVERIFY(HotKeyManager::isRegistered(script->id()));
    QVERIFY(pane->hotKeyMessageLabel()->isHidden());
    // The reset button drops it again.
    QTest::mouseClick(field->resetButton(), Qt::LeftButton);
    QVERIFY(!bindings.hotKeyInfos(script->id()));
    QVERIFY(!HotKeyManager::isRegistered(script->id()));
}

void TestEditScriptPane::refusedHotKeyIsNotShownAsBound() {
    auto script = Script::create("refused", "", false);
    auto pane = makePane(script);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    // Another application holds command-shift-K (key code 40, system mask 0x300).
    hotKeys->taken.insert({40, 0x300});
    HVHotKeyField* field = pane->hotkeyView();
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyPress(field, Qt::Key_Shift);
    QTest::keyPress(field, Qt::Key_Meta, Qt::ShiftModifier);
    ScopedLogCapture capture(LogLevel::all);
    pressKey(field, Qt::Key_K, "K", 40, Qt::ShiftModifier | Qt::MetaModifier);
    // The refusal has to show in three places: no binding is kept, the field is back to its
    // placeholder, and the message names the combination.
    QVERIFY(!AppHotKeyManager::shared().hotKeyInfos(script->id()));
    QCOMPARE(field->textField()->text(), QStringLiteral("HotKey"));
    QVERIFY(!pane->hotKeyMessageLabel()->isHidden());
    QCOMPARE(pane->hotKeyMessageLabel()->text(),
             QStringLiteral("⇧⌘ K could not be set as the hot key: another application already "
                            "uses this combination"));
    // A key this layout lacks says so.
    hotKeys->taken.clear();
    QTest::mouseClick(field, Qt::LeftButton);
    // Starting a new recording clears the message of the last one.
    QVERIFY(pane->hotKeyMessageLabel()->isHidden());
    // Makes the field read the next key as a letter that the fake US layout does not have, so it
    // is refused for another reason than a taken combination.
    field->setKeyStringProvider([](std::uint16_t) { return QStringLiteral("ü"); });
    pressKey(field, Qt::Key_Udiaeresis, "ü", 33);
    QVERIFY(pane->hotKeyMessageLabel()->text().contains("keyboard layout"));
    QCOMPARE(field->textField()->text(), QStringLiteral("HotKey"));
}

void TestEditScriptPane::hotKeyOfAnotherScriptIsRefusedByItsName() {
    auto holder = Script::create("Backup", "", false);
    // The holder goes into the shared manager, not the test's own, because its name has to be
    // found from there for the message.
    ScriptsManager::shared().scripts.modify([&](ScriptList& list) { list.append(holder); });
    AppHotKeyManager& bindings = AppHotKeyManager::shared();
    bindings.addHotKey(holder->id(), "k", shift | command);
    auto script = Script::create("second", "", false);
    auto pane = makePane(script);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    HVHotKeyField* field = pane->hotkeyView();
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyPress(field, Qt::Key_Shift);
    QTest::keyPress(field, Qt::Key_Meta, Qt::ShiftModifier);
    ScopedLogCapture capture(LogLevel::all);
    pressKey(field, Qt::Key_K, "K", 40, Qt::ShiftModifier | Qt::MetaModifier);
    QVERIFY(!bindings.hotKeyInfos(script->id()));
    QCOMPARE(pane->hotKeyMessageLabel()->text(),
             QStringLiteral("⇧⌘ K could not be set as the hot key: the script “Backup” already "
                            "uses this combination"));
    // The script that holds it keeps it.
    QVERIFY(bindings.hotKeyInfos(holder->id()));
    QVERIFY(HotKeyManager::isRegistered(holder->id()));
    // Shared objects outlive the test, so the binding and the script are taken out by hand;
    // otherwise later tests would find the combination in use.
    bindings.removeHotKey(holder->id());
    ScriptsManager::shared().scripts.modify([](ScriptList& list) { list.clear(); });
}

void TestEditScriptPane::cancelledRecordingRestoresTheBinding() {
    auto script = Script::create("c", "", false);
    AppHotKeyManager& bindings = AppHotKeyManager::shared();
    bindings.addHotKey(script->id(), "z", command | shift);
    auto pane = makePane(script);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    HVHotKeyField* field = pane->hotkeyView();
    QTest::mouseClick(field, Qt::LeftButton);
    // The recording has dropped the binding, so finding it after Escape means that it was really
    // registered again.
    QVERIFY(!bindings.hotKeyInfos(script->id()));
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(field->textField()->text(), QStringLiteral("⇧⌘ Z"));
    const auto restored = bindings.hotKeyInfos(script->id());
    QVERIFY(restored);
    QCOMPARE(restored->key, QStringLiteral("z"));
    QCOMPARE(restored->modifiers, command | shift);
    QVERIFY(HotKeyManager::isRegistered(script->id()));
    // Losing the application's focus does the same.
    QTest::mouseClick(field, Qt::LeftButton);
    // Emits the signal directly, since a test cannot count on another application taking the
    // focus.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    QVERIFY(bindings.hotKeyInfos(script->id()));
    QCOMPARE(field->textField()->text(), QStringLiteral("⇧⌘ Z"));
    // A pane that goes away during a recording binds the hot key again too.
    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(field->isRecording());
    QVERIFY(!bindings.hotKeyInfos(script->id()));
    pane.reset();
    QVERIFY(bindings.hotKeyInfos(script->id()));
    // Hot keys must not stay suspended once the pane that was recording has gone.
    QVERIFY(!HotKeyManager::isSuspended());
    pane = makePane(script);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    field = pane->hotkeyView();
    // A field without a binding has nothing to restore.
    bindings.removeHotKey(script->id());
    // The field keeps its own key and modifiers, so they are emptied along with the binding;
    // otherwise Escape would have something to restore.
    field->setKey(QString());
    field->setModifiers(0);
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!bindings.hotKeyInfos(script->id()));
}

void TestEditScriptPane::startingTheScript() {
    auto script = Script::create("run", "#!/bin/sh\necho started\n", false);
    auto pane = makePane(script);
    pane->executeScript(); // without an executor: nothing
    ScriptExecutorManager executor;
    pane->setScriptExecutor(&executor);
    pane->executeScript();
    // The run is in the list as soon as the call returns, without waiting for the script to do
    // anything.
    QCOMPARE(executor.runningScripts.value().size(), 1);
    QCOMPARE(executor.runningScripts.value().first()->name(), QStringLiteral("run"));
    // The run ends and, without keep-log, leaves the list.
    const RunningScriptPtr run = executor.runningScripts.value().first();
    // The end of the process and the removal from the list are awaited separately, because both
    // arrive through the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(!run->isRunning(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(executor.runningScripts.value().isEmpty(), 5000);
}

QTEST_MAIN(TestEditScriptPane)
#include "tst_editscriptpane.moc"
