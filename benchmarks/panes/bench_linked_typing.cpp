// Time spent on the GUI thread per keystroke while typing into a script linked to a file: the
// key event, the editor's text, the record and the linked file's write (or its hand-over).
//
// Usage: bench_linked_typing [keystrokes] [lines]   (QT_QPA_PLATFORM=offscreen works)

#include "Bookmark.h"
#include "EditScriptViewController.h"
#include "FileIO.h"
#include "HVCodeEditorTextView.h"
#include "ScriptsManager.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int keystrokes = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    const int lineCount = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    UserDefaults::resetStandard();
    // Colouring is measured elsewhere: this is the text's way to the record and the file.
    UserDefaults::standard().setValue("UseSyntaxtHighlighting", false);

    QString text;
    for (int i = 0; i < lineCount; ++i) {
        text += QStringLiteral("echo \"line %1 of the linked script\"\n").arg(i);
    }
    const QString file = home.path() + "/linked.sh";
    if (FileIO::writeFileAtomically(file, text.toUtf8())) {
        return 1;
    }
    ScriptsManager manager;
    auto script = Script::create("Linked", QString(), false);
    script->setBookmark(Bookmark::create(file).value_or(QByteArray()));
    manager.scripts.set({script});
    EditScriptViewController pane(script);
    pane.setScriptsManager(&manager);
    pane.resize(800, 600);
    pane.show();
    if (!QTest::qWaitForWindowExposed(&pane)) {
        return 1;
    }
    HVCodeEditorTextView* editor = pane.codeEditor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);

    std::vector<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < keystrokes; ++i) {
        QCoreApplication::processEvents();
        clock.start();
        QTest::keyClick(editor, Qt::Key_X);
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("typing into a linked script of %d lines, %d keystrokes: GUI thread per "
                "keystroke median %.3f ms, p95 %.3f ms, worst %.3f ms\n",
                lineCount, keystrokes, times[times.size() / 2],
                times[std::min(times.size() - 1, times.size() * 95 / 100)], times.back());
    return 0;
}
