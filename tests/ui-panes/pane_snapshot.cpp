// Shows the editor pane or the log viewer pane on the X display and photographs the screen
// with ImageMagick's `import` (for looking at the panes, and for the guide's pictures).
//
// Usage (under tests/support/with-xvfb.sh --wm):
//   pane_snapshot editor|refused|find|changed|replaced|log OUTPUT.png [FOLDER]
// ("refused" shows the editor pane after the bindings refused a recorded combination, "find"
// with the code editor's find bar open on a search, "changed" with the bar that tells of the
// linked file changing on disk under an edit not yet written, "replaced" with the bar that says
// the file was swapped for a link to another file; the
// script is linked to a file in FOLDER, by default one in a temporary home).
#include "Bookmark.h"
#include "EditScriptViewController.h"
#include "FileIO.h"
#include "HVCodeEditorTextView.h"
#include "HVHotKeyField.h"
#include "HVHotKeyFieldDelegate.h"
#include "LinkedFileWriter.h"
#include "LogViewerViewController.h"
#include "PaneNoticeBar.h"
#include "RunOptionsSection.h"
#include "RunningScript.h"
#include "ScriptExecutorManager.h"
#include "ScriptOptionsStore.h"
#include "ScriptsManager.h"
#include "TestEnvironment.h"
#include "TriggerDialog.h"
#include "TriggersEditor.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

// Builds one of two panes, shows it, plays the user's part for the states that need it, and then
// photographs the root window. Exits with 2 for missing arguments, with 1 when a state could not
// be reached, and otherwise with the result of running `import`.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: pane_snapshot editor|refused|find|log OUTPUT.png [FOLDER]\n");
        return 2;
    }
    const QString which = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    TestEnvironment environment;
    UserDefaults::standard().registerDefaults({{"UseSyntaxtHighlighting", true}});
    // Set before the pane is built, so that it starts with this theme and the picture does not
    // depend on a default.
    UserDefaults::standard().setValue("SyntaxtHighlightThemeName", "solarized-dark");

    // Declared before `pane`, which is given its address: locals are destroyed in reverse order,
    // so the manager outlives the pane.
    ScriptsManager manager;
    std::unique_ptr<QWidget> pane;
    RunningScriptPtr running;
    // Covers the words that need the script editor, including `runoptions`, `triggers` and
    // `triggerdialog`. Any other word, a mistyped one too, shows the log viewer. A new editor
    // state has to be added here, because the casts further down rely on it.
    const bool editor =
        which == QLatin1String("editor") || which == QLatin1String("refused") ||
        which == QLatin1String("find") || which == QLatin1String("changed") ||
        which == QLatin1String("replaced") || which == QLatin1String("runoptions") ||
        which == QLatin1String("triggers") || which == QLatin1String("triggerdialog");
    ScriptExecutorManager executor;
    ScriptOptionsStore options(environment.path("ScriptOptions.json"));
    executor.setOptionsStore(&options);
    if (editor) {
        const QByteArray text =
            "#!/bin/bash\n"
            "# Copies the notes folder to the backup disk, keeping five old copies.\n"
            "set -euo pipefail\n\n"
            "SOURCE=\"$HOME/Notes\"\n"
            "TARGET=\"/media/backup/notes-$(date +%Y-%m-%d)\"\n"
            "KEEP=5\n\n"
            "if [ ! -d \"$SOURCE\" ]; then\n"
            "    echo \"nothing to back up: $SOURCE is missing\" >&2\n"
            "    exit 1\n"
            "fi\n\n"
            "rsync -a --delete \"$SOURCE/\" \"$TARGET/\"\n"
            "ls -1d /media/backup/notes-* | head -n -$KEEP | xargs -r rm -rf\n"
            "echo \"backed up $(du -sh \"$TARGET\" | cut -f1) to $TARGET\"\n";
        // A script linked to a file of the user's: the text comes from the file.
        const QString folder =
            argc > 3 ? QString::fromLocal8Bit(argv[3]) : environment.path("Scripts");
        const QString file = folder + "/backup-notes.sh";
        QDir().mkpath(folder);
        // An empty optional means success. The file has to be in place before the bookmark to it
        // is created.
        if (FileIO::writeFileAtomically(file, text) != std::nullopt) {
            return 1;
        }
        auto script = Script::create("Back up the notes", QString(), false);
        script->setBookmark(Bookmark::create(file).value_or(QByteArray()));
        script->setCategory("Maintenance");
        script->setKeepLog(true);
        // A second script in another category, so the library holds more than the one being
        // edited.
        auto other = Script::create("Other", "", false);
        other->setCategory("Tools");
        manager.scripts.set({script, other});
        auto editorPane = std::make_unique<EditScriptViewController>(script);
        editorPane->setScriptsManager(&manager);
        editorPane->hotkeyView()->setKey("b");
        editorPane->hotkeyView()->setModifiers(HVHotKeyField::shiftFlag |
                                               HVHotKeyField::commandFlag);
        if (which == QLatin1String("refused")) {
            // A key that the keyboard layout lacks: the bindings refuse it.
            HVHotKeyField* field = editorPane->hotkeyView();
            field->setKey(QStringLiteral("\u00FC"));
            field->setModifiers(HVHotKeyField::controlFlag | HVHotKeyField::optionFlag);
            // No key is pressed here. Calling the delegate by hand takes the path of a finished
            // recording, with the key and modifiers that were just put into the field.
            field->delegate()->hotKeyFieldDidRecord(field);
        }
        if (which == QLatin1String("runoptions")) {
            // The run options open, with a line that is refused.
            ScriptOptions set;
            set.id = script->id();
            set.timeLimitSeconds = 300;
            set.policy = ScriptOptions::Policy::queue;
            // Stored under the script's id before the pane gets the executor, so the section has
            // options to show when it opens.
            options.setOptions(set);
            editorPane->setScriptExecutor(&executor);
            RunOptionsSection* section = editorPane->runOptionsSection();
            section->setOpen(true);
            section->folderField()->setText(folder);
            // The last line, `VERBOSE`, has no equals sign and is the one refused; the two above
            // it are proper NAME=value pairs.
            section->environmentField()->setPlainText(
                "BACKUP_DISK=/media/backup\nRSYNC_OPTS=--info=progress2 $RSYNC_EXTRA\nVERBOSE");
        }
        if (which == QLatin1String("triggers") || which == QLatin1String("triggerdialog")) {
            // The run options open on four triggers of different kinds.
            ScriptOptions set;
            set.id = script->id();
            Trigger nightly;
            nightly.kind = Trigger::Kind::daily;
            nightly.time = QTime(23, 0);
            // The five low bits, 1+2+4+8+16 = 31, so five of the seven days are chosen.
            nightly.weekdays = 0x1f;
            nightly.catchUp = true;
            nightly.alsoWhenNotRunning = true;
            Trigger every;
            every.kind = Trigger::Kind::every;
            every.interval = 15;
            Trigger drop;
            drop.kind = Trigger::Kind::path;
            drop.path = QStringLiteral("~/Notes");
            Trigger wake;
            wake.kind = Trigger::Kind::wake;
            set.triggers = {nightly, every, drop, wake};
            options.setOptions(set);
            editorPane->setScriptExecutor(&executor);
            editorPane->runOptionsSection()->setOpen(true);
        }
        pane = std::move(editorPane);
    } else {
        running = RunningScript::create("Back up the notes");
        running->setRunning(true);
        auto viewer = std::make_unique<LogViewerViewController>(running);
        // Pins the viewer's clock to 3725 seconds after the start, which is 1 hour, 2 minutes and
        // 5 seconds, so the picture does not depend on how long the program takes. The lambda
        // holds its own pointer to the run.
        viewer->setCurrentDateProvider([running] { return running->startDate().addSecs(3725); });
        QString log;
        for (int i = 1; i <= 40; ++i) {
            // The number is padded to three digits and the size runs through 3 to 92. For i = 7
            // the line says 007 and 49 % 90 + 3 = 52 KB; for i = 13 it says 013 and 91 % 90 + 3 =
            // 4 KB.
            log += QStringLiteral("sending notes/%1-meeting.md (%2 KB)\n")
                       .arg(i, 3, 10, QLatin1Char('0'))
                       .arg(i * 7 % 90 + 3);
        }
        log += "rsync: warning: some files vanished before they could be transferred\n";
        running->logs.set(log);
        // The selection is made after the log is set, because its positions refer to text that the
        // document must already hold. An index into `log` serves as a document position since each
        // line end is a single character in both.
        QTextCursor selection(viewer->codeEditorView()->document());
        selection.setPosition(log.indexOf("sending notes/007"));
        selection.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
        viewer->codeEditorView()->setTextCursor(selection);
        pane = std::move(viewer);
    }
    pane->setWindowTitle(editor ? "Tarnwick — script editor pane" : "Tarnwick — log viewer pane");
    pane->resize(
        820, which == QLatin1String("runoptions")                                            ? 740
             : which == QLatin1String("triggers") || which == QLatin1String("triggerdialog") ? 750
                                                                                             : 560);
    pane->move(40, 40);
    pane->show();
    // Keys and clicks sent below need a window that is really on the screen.
    if (!QTest::qWaitForWindowExposed(pane.get())) {
        return 1;
    }
    // The blocks below name their own variable `pane`, which hides the owning pointer. Inside such
    // a declaration the name already means the new variable, so the cast needs this separate
    // pointer.
    QWidget* paneWidget = pane.get();
    pane->activateWindow();
    if (which == QLatin1String("find")) {
        auto* pane = static_cast<EditScriptViewController*>(paneWidget);
        pane->codeEditor()->setFocus();
        QTest::keyClick(pane->codeEditor(), Qt::Key_F, Qt::ControlModifier);
        // Ctrl+F has moved the focus from the editor to the find bar, so the search text and both
        // Return keys go to whichever widget has the focus now.
        QTest::keyClicks(QApplication::focusWidget(), "source");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    if (which == QLatin1String("changed")) {
        auto* pane = static_cast<EditScriptViewController*>(paneWidget);
        // A delay far longer than the program runs, so the edit typed below is still unwritten
        // when the file changes. It has to be set before the key is pressed.
        LinkedFileWriter::shared().setCoalescingDelay(600000);
        pane->codeEditor()->setFocus();
        QTest::keyClick(pane->codeEditor(), Qt::Key_Return);
        const QString file = Bookmark::storedPath(pane->script()->bookmark());
        // The shell overwrites the file in place from another process, so the change does not come
        // through the application's own writer. The path stays the same regular file, unlike in
        // the `replaced` case.
        QProcess::execute("sh", {"-c", QStringLiteral("echo 'echo other' > '%1'").arg(file)});
        if (!QTest::qWaitFor([pane] { return pane->linkedFileNoticeBar()->isVisible(); }, 5000)) {
            return 1;
        }
    }
    if (which == QLatin1String("replaced")) {
        auto* pane = static_cast<EditScriptViewController*>(paneWidget);
        const QString file = Bookmark::storedPath(pane->script()->bookmark());
        // Writes a second file first and then puts a symbolic link to it at the script's path. The
        // path still opens, but it now leads to another file.
        QProcess::execute(
            "sh",
            {"-c", QStringLiteral("echo x > '%1.other' && ln -sf '%1.other' '%1'").arg(file)});
        if (!QTest::qWaitFor([pane] { return pane->linkedFileNoticeBar()->isVisible(); }, 5000)) {
            return 1;
        }
    }
    if (which == QLatin1String("triggerdialog")) {
        // A new trigger with a time that is not one.
        auto* pane = static_cast<EditScriptViewController*>(paneWidget);
        TriggersEditor* triggers = pane->runOptionsSection()->triggersEditor();
        QTest::mouseClick(triggers->addButton(), Qt::LeftButton);
        // The click is expected to open the dialog at once; without it there is nothing to fill in
        // or photograph.
        if (!triggers->dialog()) {
            return 1;
        }
        triggers->dialog()->move(300, 300);
        // Hour 24 lies outside 0 to 23, so the field holds text that does not parse as a time.
        triggers->dialog()->timeField()->setText(QStringLiteral("24:30"));
        triggers->dialog()->weekdayField(6)->setChecked(false);
        triggers->dialog()->weekdayField(7)->setChecked(false);
    }
    QTest::qWait(800);
    // Each crop starts at the screen's corner and has to hold the pane, which is placed at 40,40
    // and is 820 wide: 40 + 820 = 860 fits in 900. The heights reach 780, 790 and 600 against
    // crops of 840, 800 and 650. Changing a size above means checking its crop here.
    const QString crop =
        which == QLatin1String("runoptions") ? QStringLiteral("900x840+0+0")
        : which == QLatin1String("triggers") || which == QLatin1String("triggerdialog")
            ? QStringLiteral("900x800+0+0")
            : QStringLiteral("900x650+0+0");
    const int rc = QProcess::execute("import", {"-window", "root", "-crop", crop, output});
    return rc;
}
